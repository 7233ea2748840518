// Conversion between POSIX time and 100-ns ticks since 1601, and file time access.
#include "platform/filetime.h"

#include <sys/stat.h>

namespace veld::platform {

namespace {
constexpr int64_t kTicksPerSecond = 10000000;
}

uint64_t TicksFromTimespec(const timespec& ts) {
  // Times before 1601 clamp to 0 (sec may be negative for times before 1970).
  const int64_t secs_since_1601 = int64_t(ts.tv_sec) + int64_t(kTicksTo1970 / kTicksPerSecond);
  if (secs_since_1601 < 0) return 0;
  return uint64_t(secs_since_1601) * uint64_t(kTicksPerSecond) + uint64_t(ts.tv_nsec) / 100u;
}

timespec TimespecFromTicks(uint64_t ticks) {
  const int64_t secs_since_1601 = int64_t(ticks / uint64_t(kTicksPerSecond));
  timespec ts;
  ts.tv_sec = time_t(secs_since_1601 - int64_t(kTicksTo1970 / kTicksPerSecond));
  ts.tv_nsec = long(ticks % uint64_t(kTicksPerSecond)) * 100;
  return ts;
}

bool FileGetWriteTicks(int fd, uint64_t* ticks) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  *ticks = TicksFromTimespec(st.st_mtim);
  return true;
}

bool FileSetTicks(int fd, uint64_t ticks) {
  const timespec ts = TimespecFromTicks(ticks);
  const timespec both[2] = {ts, ts};
  return futimens(fd, both) == 0;
}

}  // namespace veld::platform
