// The profile as an INI file. Reads parse the whole (small) file each time, so changes made
// by other processes are seen at once; writes hold a lock file while they read, modify and
// replace the profile.
#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veld::platform {

namespace {

// Held by ProfileSetString from reading to replacing, so threads of this process cannot overwrite
// each other's changes.
std::mutex g_write_lock;

std::string ConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // Only an absolute XDG_CONFIG_HOME is used; an empty or relative one falls back to HOME, and
  // without HOME to the current directory.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/tov";
}

// Creates each missing level in turn: "/a/b" tries "/a", then "/a/b". Starting at 1 skips the
// empty part before a leading slash. EEXIST is also reported for a plain file, so the final stat
// makes sure that the path is a directory.
bool MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The carriage return counts as blank because ReadLines splits at '\n' only, which leaves it at
// the end of lines from CRLF files.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Strip(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Folds only a-z, whatever the locale; other bytes, such as those of UTF-8 letters, must match
// exactly.
bool SameName(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// False when the file exists but cannot be read completely; a missing file has no lines.
bool ReadLines(const std::string& path, std::vector<std::string>* out) {
  std::vector<std::string>& lines = *out;
  lines.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno == ENOENT;
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  // Keeps a last line that has no line break; ReplaceFile adds one when it writes.
  if (!line.empty()) lines.push_back(line);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// A "[name]" line gives its name; other lines give nothing.
bool SectionOf(const std::string& line, std::string* name) {
  const std::string s = Strip(line);
  if (s.size() < 2 || s.front() != '[') return false;
  // Text after the bracket is ignored and blanks inside are removed, so "[ Video ] x" names
  // "Video".
  const size_t close = s.find(']');
  if (close == std::string::npos) return false;
  *name = Strip(s.substr(1, close - 1));
  return true;
}

// A "key=value" line gives its key and value.
bool EntryOf(const std::string& line, std::string* key, std::string* value) {
  const std::string s = Strip(line);
  if (s.empty() || s[0] == ';' || s[0] == '#' || s[0] == '[') return false;
  // The first '=' splits the line, so "a=b=c" has key "a" and value "b=c". That is why ValidNames
  // bars '=' from keys but not from values.
  const size_t eq = s.find('=');
  if (eq == std::string::npos) return false;
  *key = Strip(s.substr(0, eq));
  *value = Strip(s.substr(eq + 1));
  return true;
}

// The first matching entry wins, as in ApplyChange, so a change hits the entry that reads return.
// A section may appear more than once; its later parts are searched too.
bool Lookup(const char* section, const char* key, std::string* value) {
  if (!section || !key) return false;
  bool in_section = false;
  std::string name, k, v;
  std::vector<std::string> lines;
  ReadLines(ProfilePath(), &lines);
  for (const std::string& line : lines) {
    if (SectionOf(line, &name)) {
      in_section = SameName(name, section);
    } else if (in_section && EntryOf(line, &k, &v) && SameName(k, key)) {
      *value = v;
      return true;
    }
  }
  return false;
}

bool HasAny(const char* s, const char* bad) { return std::strpbrk(s, bad) != nullptr; }

bool ValidNames(const char* section, const char* key, const char* value) {
  if (!section || !key || !*section || !*key) return false;
  if (HasAny(section, "]\r\n") || HasAny(key, "=\r\n")) return false;
  // Reading strips names, so one stored with outer blanks could never be found again.
  if (Strip(key) != key || Strip(section) != section) return false;
  // EntryOf would take such a line for a comment or a section header.
  if (key[0] == ';' || key[0] == '#' || key[0] == '[') return false;
  return !value || !HasAny(value, "\r\n");
}

// write may accept only part of the text, so the loop goes on from what was done and repeats calls
// interrupted by a signal.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Writes the lines to a temporary file next to the profile, then renames it over the profile.
bool ReplaceFile(const std::string& dir, const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file.
  const bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is closed even when writing failed.
  if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the directory makes the rename itself durable. Failure here is not reported, since the
  // profile has already been replaced.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Edits the lines in place and leaves comments, blank lines and other sections as they are. An
// existing entry is overwritten or erased; a new one goes to the end of its section, or into a new
// section at the end of the file. Removing an absent key changes nothing.
void ApplyChange(std::vector<std::string>& lines, const char* section, const char* key, const char* value) {
  const std::string entry = value ? std::string(key) + "=" + value : std::string();
  bool in_section = false, found_section = false;
  size_t insert_at = 0;  // after the last non-blank line of the section
  std::string name, k, v;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (SectionOf(lines[i], &name)) {
      in_section = SameName(name, section);
      if (in_section) {
        found_section = true;
        insert_at = i + 1;
      }
      continue;
    }
    if (!in_section) continue;
    if (EntryOf(lines[i], &k, &v) && SameName(k, key)) {
      if (value) {
        lines[i] = entry;
      } else {
        lines.erase(lines.begin() + long(i));
      }
      return;
    }
    // Blank lines do not move the insertion point: for "[a]", "x=1", "", "[b]" a new key of a goes
    // to index 2, before the blank line.
    if (!Strip(lines[i]).empty()) insert_at = i + 1;
  }
  if (!value) return;
  if (found_section) {
    lines.insert(lines.begin() + long(insert_at), entry);
    return;
  }
  if (!lines.empty() && !Strip(lines.back()).empty()) lines.emplace_back();
  lines.push_back(std::string("[") + section + "]");
  lines.push_back(entry);
}

}  // namespace

std::string ProfilePath() { return ConfigDir() + "/profile.ini"; }

std::string ProfileGetString(const char* section, const char* key, const char* fallback) {
  std::string value;
  if (Lookup(section, key, &value)) return value;
  return fallback ? fallback : "";
}

int32_t ProfileGetInt(const char* section, const char* key, int32_t fallback) {
  std::string value;
  if (!Lookup(section, key, &value)) return fallback;
  const char* p = value.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Unsigned arithmetic wraps instead of overflowing, so very long numbers are taken modulo 2^32.
  // For "-5", 0u - 5 is 4294967295 - 4, which converts to -5.
  uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10u + uint32_t(*p++ - '0');
  return int32_t(negative ? 0u - n : n);
}

bool ProfileSetString(const char* section, const char* key, const char* value) {
  if (!ValidNames(section, key, value)) return false;
  const std::string dir = ConfigDir();
  const std::string path = dir + "/profile.ini";
  std::lock_guard<std::mutex> hold(g_write_lock);
  if (!MakeDirs(dir)) return false;
  // The lock file serialises writers of other processes around read-modify-replace.
  const int lock_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return false;
  // The lock sits on its own file because the rename replaces the profile, and a lock on the
  // profile would stay with the old file. Closing lock_fd releases it.
  while (flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::vector<std::string> lines;
  // An unreadable profile stops the change here, since rewriting from a partial read would lose
  // the remaining settings.
  bool ok = ReadLines(path, &lines);
  if (ok) {
    ApplyChange(lines, section, key, value);
    ok = ReplaceFile(dir, path, lines);
  }
  ::close(lock_fd);
  return ok;
}

bool ProfileSetInt(const char* section, const char* key, int32_t value) {
  return ProfileSetString(section, key, std::to_string(value).c_str());
}

}  // namespace veld::platform
