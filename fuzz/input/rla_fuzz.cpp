// RLA headers and their scan-line tables on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "input/rla.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input::RlaInfo info;
  if (input::ParseRla(data, size, &info) && info.offsets.size() != size_t(info.height)) __builtin_trap();
  return 0;
}
