/*
 * Passes a movie size, a screen size and the wanted width and height, each as a fraction, through
 * the size computation and checks the result. A zero keeps the movie's own size, -1 fills the
 * screen on that axis, and other negative values multiply the movie: -3/2 of 320 gives 480.
 */
#include "player/output_size.h"

#include <gtest/gtest.h>

#include "player/player_settings.h"

namespace veldplay {
namespace {

OutputSize Compute(int32_t mw, int32_t mh, int32_t wn, int32_t wd, int32_t hn, int32_t hd,
                   int32_t option = 0, int32_t sw = 1920, int32_t sh = 1080) {
  return ComputeOutputSize(OutputRequest{mw, mh, wn, wd, hn, hd, sw, sh, option});
}

TEST(OutputSize, FullScreenKeepsTheAspect) {
  // The height limits here: 1080 * 640 / 480 = 1440.
  const OutputSize a = Compute(640, 480, -1, 1, -1, 1);  // 4:3 on 16:9
  EXPECT_EQ(a.width, 1440);
  EXPECT_EQ(a.height, 1080);
  const OutputSize b = Compute(1000, 200, -1, 1, -1, 1);  // wider than the screen
  EXPECT_EQ(b.width, 1920);
  EXPECT_EQ(b.height, 384);
}

TEST(OutputSize, AxesAndStretchFlags) {
  // Exact doubling is left to the decoder and sets no stretch flag, except in the row with option
  // 6. Other whole ratios such as 960 / 320 get the Int flags, uneven ones such as 500 / 320 the
  // plain ones.
  struct Case {
    int32_t wn, wd, hn, hd, option;
    int32_t w, h;
    uint32_t flags;
    int32_t doubling;
  } cases[] = {
      {0, 1, 0, 1, 0, 320, 240, 0, 0},
      {640, 1, 0, 1, 6, 640, 240, kSurfaceWidthIntStretch, 0},
      {640, 1, 480, 1, 0, 640, 480, 0, 4},   // decoder doubles both axes
      {320, 1, 480, 1, 0, 320, 480, 0, 1},   // height doubled
      {640, 1, 240, 1, 0, 640, 240, 0, 3},   // width doubled
      {-3, 1, 0, 1, 0, 960, 240, kSurfaceWidthIntStretch, 0},
      {160, 1, 100, 1, 0, 160, 100, kSurfaceWidthIntShrink | kSurfaceHeightShrink, 0},
      {500, 1, 300, 1, 0, 500, 300, kSurfaceWidthStretch | kSurfaceHeightStretch, 0},
      {-1, 1, 0, 1, 0, 1920, 240, kSurfaceWidthIntStretch, 0},
      {-3, 2, 0, 1, 0, 480, 240, kSurfaceWidthStretch, 0},
      {1281, 2, 0, 1, 0, 640, 240, 0, 3},
  };
  for (const Case& c : cases) {
    const OutputSize o = Compute(320, 240, c.wn, c.wd, c.hn, c.hd, c.option);
    EXPECT_EQ(o.width, c.w) << c.wn << "/" << c.wd;
    EXPECT_EQ(o.height, c.h) << c.hn << "/" << c.hd;
    EXPECT_EQ(o.stretch_flags, c.flags) << c.wn << " " << c.hn;
    EXPECT_EQ(o.doubling, c.doubling) << c.wn << " " << c.hn;
  }
}

TEST(OutputSize, TinyRequestsStayAtLeastOnePixel) {
  // Halves and thirds of a pixel round down to 0 and are then raised to 1.
  const OutputSize o = Compute(320, 240, 1, 2, 1, 3);
  EXPECT_EQ(o.width, 1);
  EXPECT_EQ(o.height, 1);
}

}  // namespace
}  // namespace veldplay
