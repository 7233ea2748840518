// Device-independent bitmap pixels, shared by BMP files and AVI frames.
#pragma once
#include <cstddef>
#include <cstdint>

#include "input/image/picture.h"

namespace input {

enum : uint32_t { kDibRgb = 0, kDibRle8 = 1, kDibRle4 = 2, kDibBitFields = 3, kDibAlphaBitFields = 6 };

struct DibLayout {
  int32_t width = 0, height = 0;  // height as a positive count
  bool top_down = false;
  uint32_t bits = 0;              // 1, 4, 8, 16, 24 or 32
  uint32_t compression = kDibRgb;
  uint32_t masks[3] = {};         // for 16 and 32 bits; zeros give the usual defaults
  // Fields narrower than 8 bits are widened by shifting them to the top of the byte (video
  // frames: 5-5-5 red 31 gives 248) instead of repeating their bits over it (pictures: 255).
  bool widen_by_shift = false;
};

// Decodes uncompressed or run-length coded pixels into a picture already sized for them
// (8-bit for up to 8 bits, else 24-bit). Missing data leaves pixels as they were.
void DecodeDib(const DibLayout& layout, const uint8_t* data, size_t size, Picture* pic);

}  // namespace input
