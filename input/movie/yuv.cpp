// Planar YUV to 32-bit pixels. The products of the conversion are taken from tables made
// once, and each chroma pair's share is worked out once for the pixels it covers.
#include "input/movie/yuv.h"

#include <cstring>

namespace input {
namespace {

struct Tables {
  int32_t luma[256];              // 298 (y - 16) + 128
  int32_t red_v[256], green_u[256], green_v[256], blue_u[256];
  uint8_t clamp[1024 + 256 + 1024];  // index + 1024, clamped to 0..255
  Tables() {
    for (int i = 0; i < 256; ++i) {
      luma[i] = 298 * (i - 16) + 128;
      red_v[i] = 409 * (i - 128);
      green_u[i] = -100 * (i - 128);
      green_v[i] = -208 * (i - 128);
      blue_u[i] = 516 * (i - 128);
    }
    for (int i = 0; i < int(sizeof clamp); ++i) {
      const int v = i - 1024;
      clamp[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

// One pixel from its luma term and the chroma shares (all scaled by 256).
inline uint32_t Pixel(const Tables& t, int32_t l, int32_t r, int32_t g, int32_t b) {
  const uint8_t* c = t.clamp + 1024;
  return 0xFF000000u | (uint32_t(c[(l + r) >> 8]) << 16) | (uint32_t(c[(l + g) >> 8]) << 8) | c[(l + b) >> 8];
}

template <typename T_>
void Convert(const YuvPlanes& in, int shift, MoviePicture* out) {
  const Tables& t = T();
  for (int32_t y = 0; y < in.height; ++y) {
    const T_* py = reinterpret_cast<const T_*>(static_cast<const uint8_t*>(in.plane[0]) + in.stride[0] * y);
    uint32_t* row = &out->pixels[size_t(y) * size_t(in.width)];
    if (in.monochrome) {
      for (int32_t x = 0; x < in.width; ++x) row[x] = Pixel(t, t.luma[uint8_t(py[x] >> shift)], 0, 0, 0);
      continue;
    }
    const int32_t cy = y >> in.shift_y;
    const T_* pu = reinterpret_cast<const T_*>(static_cast<const uint8_t*>(in.plane[1]) + in.stride[1] * cy);
    const T_* pv = reinterpret_cast<const T_*>(static_cast<const uint8_t*>(in.plane[2]) + in.stride[2] * cy);
    const int32_t step = 1 << in.shift_x;
    for (int32_t x = 0, cx = 0; x < in.width; x += step, ++cx) {
      const uint8_t u = uint8_t(pu[cx] >> shift), v = uint8_t(pv[cx] >> shift);
      const int32_t r = t.red_v[v], g = t.green_u[u] + t.green_v[v], b = t.blue_u[u];
      row[x] = Pixel(t, t.luma[uint8_t(py[x] >> shift)], r, g, b);
      if (step == 2 && x + 1 < in.width) row[x + 1] = Pixel(t, t.luma[uint8_t(py[x + 1] >> shift)], r, g, b);
    }
  }
}

}  // namespace

void YuvToPicture(const YuvPlanes& in, MoviePicture* out) {
  if (out->width != in.width || out->height != in.height) out->Resize(in.width, in.height);
  out->has_alpha = false;
  if (in.bit_depth > 8) Convert<uint16_t>(in, in.bit_depth - 8, out);
  else Convert<uint8_t>(in, 0, out);
}

}  // namespace input
