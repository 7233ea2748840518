// Writes a slow pan and zoom across a photograph as a 4:2:0 y4m clip, the test clip of
// the codec comparison: the view starts at 1.5 times the frame size, shrinks by 0.2 % a
// frame and drifts right and down, sampled bilinearly.
//
//   pan_clip PHOTO.jpg WIDTH HEIGHT FRAMES OUT.y4m
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/photo_view.h"

using benchsupport::Photo;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: pan_clip PHOTO.jpg WIDTH HEIGHT FRAMES OUT.y4m\n");
    return 2;
  }
  const int W = std::atoi(argv[2]), H = std::atoi(argv[3]), frames = std::atoi(argv[4]);
  Photo ph;
  if (W <= 0 || H <= 0 || (W | H) & 1 || frames <= 0 || !benchsupport::LoadPhoto(argv[1], &ph) || ph.w < W + 2 ||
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
    benchsupport::ViewPlanes(ph, ox, oy, scale, W, H, y.data(), cb.data(), cr.data());
    std::fputs("FRAME\n", out);
    std::fwrite(y.data(), 1, y.size(), out);
    std::fwrite(cb.data(), 1, cb.size(), out);
    std::fwrite(cr.data(), 1, cr.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
