// Planar YUV to 32-bit pixels.
#include "input/movie/yuv.h"

#include <cstring>

namespace input {
namespace {

template <typename T>
void Convert(const YuvPlanes& in, int shift, MoviePicture* out) {
  for (int32_t y = 0; y < in.height; ++y) {
    const T* py = reinterpret_cast<const T*>(static_cast<const uint8_t*>(in.plane[0]) + in.stride[0] * y);
    uint32_t* row = &out->pixels[size_t(y) * size_t(in.width)];
    if (in.monochrome) {
      for (int32_t x = 0; x < in.width; ++x) row[x] = YuvPixel(py[x] >> shift, 128, 128);
      continue;
    }
    const int32_t cy = y >> in.shift_y;
    const T* pu = reinterpret_cast<const T*>(static_cast<const uint8_t*>(in.plane[1]) + in.stride[1] * cy);
    const T* pv = reinterpret_cast<const T*>(static_cast<const uint8_t*>(in.plane[2]) + in.stride[2] * cy);
    for (int32_t x = 0; x < in.width; ++x) {
      const int32_t cx = x >> in.shift_x;
      row[x] = YuvPixel(py[x] >> shift, pu[cx] >> shift, pv[cx] >> shift);
    }
  }
}

}  // namespace

void YuvToPicture(const YuvPlanes& in, MoviePicture* out) {
  out->Resize(in.width, in.height);
  out->has_alpha = false;
  if (in.bit_depth > 8) Convert<uint16_t>(in, in.bit_depth - 8, out);
  else Convert<uint8_t>(in, 0, out);
}

}  // namespace input
