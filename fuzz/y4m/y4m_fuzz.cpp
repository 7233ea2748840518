// The YUV4MPEG2 reader on arbitrary streams: the header is parsed and, for pictures of a
// modest size, every frame is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "input/pictures/picture_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  std::string error;
  auto in = OpenY4mStream(f, "fuzz.y4m", &error);
  if (!in) return 0;
  if (static_cast<int64_t>(in->width) * in->height > (1 << 20)) return 0;
  InputPicture pic;
  for (int frame = 0; frame < 64 && in->Next(pic); ++frame) {
    if (pic.y.size() != static_cast<size_t>(in->width) * static_cast<size_t>(in->height)) __builtin_trap();
  }
  return 0;
}
