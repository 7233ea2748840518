// Fractions for frame rates, and putting decoded pictures into a reader's frame buffer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "input/movie/media.h"

namespace input {

// Divides out the common factor, so 1000000000 over 40000000 becomes 25/1. A zero on either side
// gives 0/1, which WebmFile::FrameRate takes as no rate found.
void ReduceRate(uint64_t num, uint64_t den, int32_t* out_num, int32_t* out_den) {
  if (num == 0 || den == 0) {
    *out_num = 0;
    *out_den = 1;
    return;
  }
  const uint64_t g = std::gcd(num, den);
  num /= g;
  den /= g;
  // Halving rounds up so that a side of 1 stays 1; after this loop the ratio is approximate.
  while (num > uint64_t(INT32_MAX) || den > uint64_t(INT32_MAX)) {
    num = (num + 1) / 2;
    den = (den + 1) / 2;
  }
  *out_num = int32_t(std::max<uint64_t>(num, 1));
  *out_den = int32_t(std::max<uint64_t>(den, 1));
}

void PlacePicture(const MoviePicture& pic, uint8_t* dest, int32_t width, int32_t height, int32_t pitch) {
  static_assert(std::endian::native == std::endian::little, "pixel words are stored as B, G, R, A bytes");
  const int32_t w = std::min(width, pic.width), h = std::min(height, pic.height);
  // A negative width would turn into a huge byte count in the copy.
  if (w <= 0) return;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(dest + size_t(y) * size_t(pitch), &pic.pixels[size_t(y) * size_t(pic.width)], size_t(w) * 4);
}

}  // namespace input
