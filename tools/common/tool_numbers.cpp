/*
 * Parses and formats the numbers of the tools' options and progress lines.
 */
#include <cstdio>
#include <string>

#include "tools/common/tool_common.h"

namespace tools {

std::string ProgressClock(uint64_t seconds) {
  char buf[48];
  // 3725 seconds become 1:02:05, and 65 become 1:05.
  const unsigned long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h)
    std::snprintf(buf, sizeof(buf), "%llu:%02llu:%02llu", h, m, s);
  else
    std::snprintf(buf, sizeof(buf), "%llu:%02llu", m, s);
  return buf;
}

bool ParseUnsigned(const std::string& text, uint64_t min, uint64_t max, uint64_t* value) {
  // The largest 64-bit value has 20 digits, so longer text is refused, even if it only has leading
  // zeros.
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as the product would wrap unnoticed.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

bool ParseRate(const std::string& text, uint32_t* num, uint32_t* den) {
  const size_t slash = text.find('/');
  uint64_t n = 0, d = 1;
  // Without a slash, substr takes the whole text and d stays 1. Results are stored only after both
  // parts pass, so "25/" changes neither.
  if (!ParseUnsigned(text.substr(0, slash), 1, 0xFFFFFFFFu, &n)) return false;
  if (slash != std::string::npos && !ParseUnsigned(text.substr(slash + 1), 1, 0xFFFFFFFFu, &d)) return false;
  *num = static_cast<uint32_t>(n);
  *den = static_cast<uint32_t>(d);
  return true;
}

std::string BadNumber(const std::string& option, const std::string& text, uint64_t min, uint64_t max) {
  return option + ": '" + text + "' is not a whole number from " + std::to_string(min) + " to " +
         std::to_string(max);
}

}  // namespace tools
