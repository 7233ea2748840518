// Durations in the largest fitting unit, with the next smaller one from a minute on.
#include "util/elapsed.h"

#include <string>

namespace {

std::string Count(uint32_t n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

extern "C" char* GetElapsedTime(char* dest, uint32_t ms) {
  std::string text;
  if (ms <= 999) {
    text = Count(ms, "millisecond");
  } else if (ms <= 59999) {
    text = Count(ms / 1000, "second");
  } else if (ms <= 3599999) {
    text = Count(ms / 60000, "minute") + " " + Count(ms % 60000 / 1000, "second");
  } else {
    text = Count(ms / 3600000, "hour") + " " + Count(ms % 3600000 / 60000, "minute");
  }
  text.copy(dest, text.size());
  dest[text.size()] = 0;
  return dest;
}
