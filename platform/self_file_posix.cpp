/*
 * Finds the program's path through the /proc/self/exe link. readlink cuts long paths without an
 * error, so a completely filled buffer is doubled and read again.
 */
#include "platform/self_file.h"

#include <unistd.h>

#include <vector>

namespace veld::platform {

std::string SelfExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace veld::platform
