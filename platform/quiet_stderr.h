// Drops what libraries write to standard error while the object lives. The sound and
// display libraries under SDL report their probing of absent devices, servers and runtime
// folders there; a missing sound device or display server is normal for this program (the
// movie plays silently, boxes go to standard error), so that text is not shown.
#pragma once
#include <fcntl.h>
#include <unistd.h>

namespace veld::platform {

class QuietStandardError {
 public:
  QuietStandardError() {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && ::dup2(null_fd, 2) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
    ::close(null_fd);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace veld::platform
