// RLA headers, their scan-line tables and the run-length coded scan lines on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/rla.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input::RlaInfo info;
  if (!input::ParseRla(data, size, &info)) return 0;
  if (info.offsets.size() != size_t(info.height)) __builtin_trap();
  // Keep the fuzzer's memory small: very large frames are only parsed.
  if (int64_t(info.width) * info.panels * info.height > 1024 * 1024) return 0;
  std::vector<uint32_t> frame;
  input::DecodeRlaFrame(data, size, info, &frame);
  if (frame.size() != size_t(info.width) * size_t(info.panels) * size_t(info.height)) __builtin_trap();
  return 0;
}
