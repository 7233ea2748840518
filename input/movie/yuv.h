// Luma and chroma planes to 32-bit pixels (studio-range BT.601 coefficients), for the
// planar codecs and the packed 4:2:2 sample formats.
#pragma once
#include <cstdint>

#include "input/movie/media.h"

namespace input {

struct YuvPlanes {
  const void* plane[3] = {};
  int64_t stride[3] = {};  // in bytes
  int32_t width = 0, height = 0;
  int32_t shift_x = 1, shift_y = 1;  // chroma subsampling (1: half size)
  int32_t bit_depth = 8;             // above 8: 16-bit samples
  bool monochrome = false;
};

// Fills `out` (resized to the planes' size) from the planes.
void YuvToPicture(const YuvPlanes& in, MoviePicture* out);

inline uint32_t YuvPixel(int32_t y, int32_t u, int32_t v) {
  const int32_t c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
  auto clamp = [](int32_t x) { return uint32_t(x < 0 ? 0 : x > 255 ? 255 : x); };
  const uint32_t r = clamp((c + 409 * e) >> 8), g = clamp((c - 100 * d - 208 * e) >> 8), b = clamp((c + 516 * d) >> 8);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace input
