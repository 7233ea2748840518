// Path text handling over the POSIX name space.
#include "util/paths.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/text.h"

namespace {

// Rewrites path text inside the caller's buffer by building the result as a std::string and
// storing it back. Absolute resolves names against the current directory, and ExpandFileName,
// IsDirectory and GetFilePieces work on its result; an empty string from it means failure. Store
// does no length check, so its callers compare the size with kPathBuffer first, leaving one byte
// for the NUL.
void Store(char* dest, const std::string& s) {
  std::memcpy(dest, s.c_str(), s.size() + 1);
}

// Absolute form with "." and ".." resolved by name (as typed, not through links); a
// trailing '/' is kept. Empty when the current directory is unknown.
std::string Absolute(const char* name) {
  std::string full;
  if (name[0] != '/') {
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size())) return std::string();
    full = std::string(cwd.data()) + "/";
  }
  full += name;
  const bool trailing = full.size() > 1 && full.back() == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    const std::string part = full.substr(i, j - i);
    if (part == "..") {
      // At the root there is nothing to remove and ".." is dropped: "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  if (out.empty()) return "/";
  if (trailing) out += "/";
  return out;
}

bool IsDir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" void AddBackslash(char* text) {
  Trim(text);
  const size_t len = std::strlen(text);
  if (len == 0 || text[len - 1] == '/') return;
  // The '/' replaces the NUL, so the buffer needs room for one more byte.
  text[len] = '/';
  text[len + 1] = 0;
}

extern "C" char* HasExtension(const char* name) {
  // Searched from the end, stopping at '/': "a.b/c" has no extension, and "x.tar.gz" gives ".gz".
  for (size_t i = std::strlen(name); i-- > 0;) {
    if (name[i] == '.') return const_cast<char*>(name + i);
    if (name[i] == '/') break;
  }
  return nullptr;
}

extern "C" void ExpandFileName(char* name) {
  if (!name[0]) return;
  const std::string full = Absolute(name);
  if (full.empty() || full.size() >= veld::util::kPathBuffer) return;
  Store(name, full);
}

extern "C" int IsDirectory(char* path, int stay) {
  Trim(path);
  if (!path[0]) return 0;
  std::string full = Absolute(path);
  if (full.empty()) return 0;
  if (full.size() > 1 && full.back() == '/') full.pop_back();
  // A longer path stays unexpanded in the buffer, while the test below still uses the full form.
  if (full.size() < veld::util::kPathBuffer) Store(path, full);
  if (stay) return chdir(full.c_str()) == 0 ? 1 : 0;
  // Checked without changing the current directory, which belongs to every thread.
  return IsDir(full.c_str()) && access(full.c_str(), X_OK) == 0 ? 1 : 0;
}

extern "C" void GetFilePieces(char* path, int, int keep_directory, int keep_name, int keep_extension) {
  Trim(path);
  if (!path[0]) return;
  std::string full = Absolute(path);
  // Falls back to the trimmed text, which may hold no '/'; split is then 0 and dir stays empty.
  if (full.empty() || full.size() >= veld::util::kPathBuffer) full = path;
  std::string dir, name, ext;
  if (IsDir(full.c_str())) {
    if (full.back() != '/') full += '/';
    dir = full;
  } else {
    const size_t slash = full.rfind('/');
    const size_t split = slash == std::string::npos ? 0 : slash + 1;
    dir = full.substr(0, split);
    // The search stops at the last '/', so ext_at is not below split: "/v/clip.avi" splits into
    // "/v/", "clip" and ".avi".
    const char* dot = HasExtension(full.c_str());
    const size_t ext_at = dot ? size_t(dot - full.c_str()) : full.size();
    name = full.substr(split, ext_at - split);
    ext = full.substr(ext_at);
  }
  std::string out;
  if (keep_directory) out += dir;
  if (keep_name) out += name;
  if (keep_extension) out += ext;
  if (out.size() >= veld::util::kPathBuffer) out.resize(veld::util::kPathBuffer - 1);
  Store(path, out);
}

extern "C" int GetDrive(char* name) {
  ExpandFileName(name);
  return 0;
}
