// Writes a slow pan and zoom across a photograph as a 4:2:0 y4m clip, the test clip of
// the codec comparison: the view starts at 1.5 times the frame size, shrinks by 0.2 % a
// frame and drifts right and down, sampled bilinearly.
//
//   pan_clip PHOTO.jpg WIDTH HEIGHT FRAMES OUT.y4m
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

struct Photo {
  int w = 0, h = 0;
  std::vector<uint8_t> ycc;  // three bytes a pixel
};

bool LoadPhoto(const char* path, Photo* out) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: pan_clip PHOTO.jpg WIDTH HEIGHT FRAMES OUT.y4m\n");
    return 2;
  }
  const int W = std::atoi(argv[2]), H = std::atoi(argv[3]), frames = std::atoi(argv[4]);
  Photo ph;
  if (W <= 0 || H <= 0 || (W | H) & 1 || frames <= 0 || !LoadPhoto(argv[1], &ph) || ph.w < W + 2 ||
      ph.h < H + 2) {
    std::fprintf(stderr, "pan_clip: cannot make a %dx%d clip from %s\n", W, H, argv[1]);
    return 1;
  }
  FILE* out = std::fopen(argv[5], "wb");
  if (!out) {
    std::fprintf(stderr, "pan_clip: cannot write %s\n", argv[5]);
    return 1;
  }
  std::fprintf(out, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", W, H);
  std::vector<uint8_t> y(static_cast<size_t>(W) * H), cb(y.size() / 4), cr(y.size() / 4);
  for (int i = 0; i < frames; ++i) {
    const double scale =
        std::fmin(1.5, std::fmin((ph.w - 2) / (W + 4.0 * i), (ph.h - 2) / (H + 4.0 * i))) * (1.0 - 0.002 * i);
    const double ox = std::fmax(0, std::fmin(ph.w - W * scale - 2, 1.2 * i));
    const double oy = std::fmax(0, std::fmin(ph.h - H * scale - 2, 0.6 * i));
    auto sample = [&](double x, double yy, int c) {
      const int x0 = static_cast<int>(x), y0 = static_cast<int>(yy);
      const double fx = x - x0, fy = yy - y0;
      auto at = [&](int xa, int ya) { return ph.ycc[(static_cast<size_t>(ya) * ph.w + xa) * 3 + c]; };
      const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                       fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
      return static_cast<uint8_t>(std::lround(v));
    };
    for (int r = 0; r < H; ++r)
      for (int x = 0; x < W; ++x) y[static_cast<size_t>(r) * W + x] = sample(ox + x * scale, oy + r * scale, 0);
    for (int r = 0; r < H / 2; ++r)
      for (int x = 0; x < W / 2; ++x) {
        const double sx = ox + (2 * x + 0.5) * scale, sy = oy + (2 * r + 0.5) * scale;
        cb[static_cast<size_t>(r) * (W / 2) + x] = sample(sx, sy, 1);
        cr[static_cast<size_t>(r) * (W / 2) + x] = sample(sx, sy, 2);
      }
    std::fputs("FRAME\n", out);
    std::fwrite(y.data(), 1, y.size(), out);
    std::fwrite(cb.data(), 1, cb.size(), out);
    std::fwrite(cr.data(), 1, cr.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
