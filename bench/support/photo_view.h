// A photograph as YCbCr samples and bilinear views of it: the pan-and-zoom clips of the
// codec comparison and of the encoder report are cut from photographs this way.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The JPEG header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace benchsupport {

struct Photo {
  int w = 0, h = 0;
  std::vector<uint8_t> ycc;  // three bytes a pixel
};

// Reads a JPEG photograph as YCbCr; false when the file cannot be opened.
inline bool LoadPhoto(const char* path, Photo* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&d);
  out->w = static_cast<int>(d.output_width);
  out->h = static_cast<int>(d.output_height);
  out->ycc.resize(static_cast<size_t>(out->w) * out->h * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = &out->ycc[static_cast<size_t>(d.output_scanline) * out->w * 3];
    jpeg_read_scanlines(&d, &r, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return true;
}

// Channel c (0 Y, 1 Cb, 2 Cr) at (x, y), bilinear; x + 1 and y + 1 must lie inside.
inline uint8_t SamplePhoto(const Photo& ph, double x, double y, int c) {
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const double fx = x - x0, fy = y - y0;
  auto at = [&](int xa, int ya) { return ph.ycc[(static_cast<size_t>(ya) * ph.w + xa) * 3 + c]; };
  const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                   fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
  return static_cast<uint8_t>(std::lround(v));
}

// The view of w x h pixels from (ox, oy), `scale` photo pixels a pixel, as 4:2:0 planes
// (chroma sampled at the centre of each 2x2 block).
inline void ViewPlanes(const Photo& ph, double ox, double oy, double scale, int w, int h, uint8_t* y, uint8_t* cb,
                       uint8_t* cr) {
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) y[static_cast<size_t>(r) * w + x] = SamplePhoto(ph, ox + x * scale, oy + r * scale, 0);
  for (int r = 0; r < h / 2; ++r)
    for (int x = 0; x < w / 2; ++x) {
      const double sx = ox + (2 * x + 0.5) * scale, sy = oy + (2 * r + 0.5) * scale;
      cb[static_cast<size_t>(r) * (w / 2) + x] = SamplePhoto(ph, sx, sy, 1);
      cr[static_cast<size_t>(r) * (w / 2) + x] = SamplePhoto(ph, sx, sy, 2);
    }
}

}  // namespace benchsupport
