/*
 * Checks file names before any work starts and returns the reason for a refusal as text, with an
 * empty string meaning yes. Neither check creates or changes a file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/tool_common.h"
#include "util/overwrite.h"

namespace tools {

std::string CheckInputFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  // Tested apart because opening a directory for reading can succeed.
  if (S_ISDIR(st.st_mode)) return path + ": is a directory, not a file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  ::close(fd);
  return std::string();
}

std::string CheckOutputFile(const std::string& output, const std::vector<std::string>& inputs, bool force) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) {
    // Nothing there yet: the folder it goes into must exist.
    const size_t cut = output.find_last_of('/');
    // "a.vel" gives ".", "/a.vel" gives "/" and "out/a.vel" gives "out".
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : output.substr(0, cut);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return output + ": cannot be made in " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return output + ": cannot be made: " + folder + " is not a directory";
    return std::string();
  }
  if (S_ISDIR(out.st_mode)) return output + ": is a directory; give a file name";
  // This comes before the force test, so even -y cannot replace an input. Inputs that cannot be
  // looked up, such as name patterns, are passed over.
  for (const std::string& in : inputs) {
    struct stat st {};
    if (!in.empty() && ::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
      return output + ": is the same file as the input " + in + "; give another output name";
  }
  // With force set the question is never asked.
  if (force || overwrite(output.c_str(), 0)) return std::string();
  return output + ": exists; not replaced (give -y to replace it)";
}

}  // namespace tools
