// The Flic writer against the reader: animations built from the input (a size, then
// frames made by runs of edits to the previous picture, and palette changes) are written,
// read back, and every frame and palette must come back exactly. The edits reach the
// packet limits of every encoder (long skips, runs and literals of 127, changes at row
// ends), since any mistake there shows as a wrong pixel rather than a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/tovutil_flic.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t left;
  uint8_t Byte() {
    if (left == 0) return 0;
    --left;
    return *p++;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t w = in.Byte(), h = in.Byte();
  // Size 0 is the one size coded with byte line deltas.
  const int32_t width = w == 0 ? 320 : 2 * (1 + w % 200);
  const int32_t height = w == 0 ? 200 : 1 + h % 24;
  const int frames = 1 + in.Byte() % 8;
  const size_t area = size_t(width) * size_t(height);

  static const std::string path = "/tmp/flic_writer_fuzz_" + std::to_string(getpid()) + ".flc";
  TOVOFlic* writer = TOVOFlicCreate(path.c_str(), width, height, -(int32_t(in.Byte()) * 100 + 1));
  if (!writer) return 0;
  std::vector<std::vector<uint8_t>> pictures, palettes;
  std::vector<uint8_t> pic(area, 0), pal(768, 0);
  for (int f = 0; f < frames; ++f) {
    const int edits = in.Byte() % 16;
    for (int e = 0; e < edits; ++e) {
      const size_t at = ((size_t(in.Byte()) << 8 | in.Byte()) * 7) % area;
      const uint8_t kind = in.Byte();
      const size_t n = std::min<size_t>(size_t(kind & 0x3F) * (kind & 0x40 ? 9 : 1) + 1, area - at);
      const uint8_t v = in.Byte();
      for (size_t i = 0; i < n; ++i)
        pic[at + i] = kind & 0x80 ? v : static_cast<uint8_t>(v + i * (i & 1 ? 3 : 0));
    }
    const uint8_t palette_change = in.Byte();
    const bool pass_palette = f == 0 || (palette_change & 1);
    if (palette_change & 2) {
      const uint8_t first = in.Byte(), count = in.Byte();
      for (int i = first; i < std::min(256, first + count % 40); ++i) pal[size_t(i) * 3 + i % 3] ^= in.Byte() | 1;
    }
    pictures.push_back(pic);
    palettes.push_back(pass_palette ? pal : std::vector<uint8_t>());
    TOVOFlicPutNext(writer, pic.data(), pass_palette ? pal.data() : nullptr);
  }
  TOVOFlicClose(writer);

  TOVFlic* reader = TOVFlicOpen(path.c_str());
  unlink(path.c_str());
  if (!reader || reader->frame_count != frames) __builtin_trap();
  std::vector<uint8_t> frame(size_t(reader->pitch) * size_t(reader->padded_height));
  std::vector<uint8_t> in_force(768, 0);
  for (int f = 0; f < frames; ++f) {
    TOVFlicGetNext(reader, frame.data());
    if (!palettes[size_t(f)].empty()) in_force = palettes[size_t(f)];
    if (std::memcmp(reader->palette, in_force.data(), 768) != 0) __builtin_trap();
    for (int32_t y = 0; y < height; ++y)
      if (std::memcmp(&frame[size_t(y) * size_t(reader->pitch)], &pictures[size_t(f)][size_t(y) * size_t(width)],
                      size_t(width)) != 0)
        __builtin_trap();
  }
  TOVFlicClose(reader);
  return 0;
}
