/*
 * Builds the progress text in two parts, a bar sized by integer arithmetic and a printf tail with
 * the numbers, and leaves the printing to the caller.
 */
#include "tools/veldenc/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string ProgressLine(uint64_t done, uint64_t total, double seconds, int bar_width) {
  const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  char buf[160];
  if (total == 0) {
    std::snprintf(buf, sizeof(buf), "frame %llu  %.1f fps", static_cast<unsigned long long>(done), fps);
    return buf;
  }
  // Raising total to done keeps filled within the bar and total - done from wrapping around.
  total = std::max(total, done);
  bar_width = std::clamp(bar_width, 1, 100);
  // 45 of 90 frames at width 24 fill 45 * 24 / 90 = 12 cells.
  const int filled = static_cast<int>(done * static_cast<uint64_t>(bar_width) / total);
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(bar_width - filled), '.') + "]";
  // Measures the digits of total so that done is padded to the same width.
  const int digits = std::snprintf(nullptr, 0, "%llu", static_cast<unsigned long long>(total));
  std::string eta = "--:--";
  if (done == total)
    eta = ProgressClock(0);
  else if (fps > 0)
    eta = ProgressClock(static_cast<uint64_t>(std::ceil(static_cast<double>(total - done) / fps)));
  std::snprintf(buf, sizeof(buf), " %*llu/%llu  %3u%%  %.1f fps  ETA %s", digits,
                static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                static_cast<unsigned>(done * 100 / total), fps, eta.c_str());
  return line + buf;
}
