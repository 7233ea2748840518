// Hand-built plane streams for decoder tests.
#pragma once
#include <cstring>
#include <vector>

#include "veld/enc/bit_writer.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"
#include "veld/video/video_levels.h"

namespace vtest {

using namespace veld::video;  // stream ids and block types

// Every tree is table 0 (symbols are plain 4-bit values; 23 trees of 4 bits).
struct PlaneBits {
  int32_t width;
  veld::enc::BitWriter w;
  explicit PlaneBits(int32_t plane_width) : width(plane_width) {
    for (int i = 0; i < 23; ++i) w.Put(0, 4);
  }
  void Count(int stream, uint32_t n) { w.Put(n, static_cast<uint32_t>(veld::video::CountFieldWidth(stream, width))); }
  void Close(int stream) { Count(stream, 0); }
  // Colour value with table-0 trees: high nibble then low nibble.
  void Colour(uint32_t v) {
    w.Put(v >> 4, 4);
    w.Put(v & 15, 4);
  }
  std::vector<uint8_t> Bytes(size_t padding = 0) {
    w.AlignWord();
    std::vector<uint8_t> b = w.Bytes();
    b.resize(b.size() + padding, 0);
    return b;
  }
};

struct Planes {
  int32_t w, h;
  std::vector<uint8_t> dst, ref, map;
  VeldStreamBuffers sb{};
  Planes(int32_t width, int32_t height, uint8_t dst_fill = 0x55, uint8_t ref_fill = 0x77)
      : w(width), h(height), dst(static_cast<size_t>(width * height), dst_fill),
        ref(static_cast<size_t>(width * height), ref_fill), map(static_cast<size_t>(((width + 15) / 16) * ((height + 15) / 16)), 0) {
    veld::video::StreamBuffersAlloc(&sb, width);
  }
  ~Planes() { veld::video::StreamBuffersFree(&sb); }
  const uint8_t* Decode(const std::vector<uint8_t>& bits, uint32_t flags, uint32_t* count) {
    return DecodePlane(bits.data(), bits.data() + bits.size(), dst.data(), ref.data(), w, h, w, map.data(),
                       (w + 15) / 16, 1, &sb, flags, count);
  }
  uint8_t At(int x, int y) const { return dst[static_cast<size_t>(y * w + x)]; }
};

}  // namespace vtest
