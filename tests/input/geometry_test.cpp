/*
 * Checks the arithmetic that turns requested sizes, windows, ranges, rates and flags into settled
 * values, on literal numbers and with no file opened. The single-dimension helpers are called
 * directly, while the GFile tests fill in source fields and read back what the Apply calls leave
 * in the same struct. Where a test sets both, the range is applied before the rates.
 */
#include "input/geometry.h"

#include <tovutil.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using input::ClipWindow;
using input::ScaleDimension;

// Codes down to -1000 multiply the source, so -2 doubles 640. Below -1000 the excess counts
// thousandths: -1500 takes 500/1000 of 640, which is 320.
TEST(Geometry, SizeCodes) {
  struct Case { int32_t code, source, want; } cases[] = {
      {-1500, 640, 320}, {-3000, 640, 1280}, {-2, 640, 1280}, {-1000, 8, 8000},
      {0, 640, 640},     {200, 640, 200},    {-1001, 640, 1},  // 1/1000 of 640 rounds to 0, kept at 1
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleDimension(c.code, c.source), c.want) << c.code;
}

// Where window and frame overlap, size = -offset + visible + overhang: 100 = 10 + 50 + 40 in the
// first row. A window that misses the frame breaks this sum and reports 50, the frame's size,
// instead.
TEST(Geometry, WindowClipping) {
  struct Case { int32_t x, size, frame; input::Clip want; } cases[] = {
      {-10, 100, 50, {0, 50, 40, -10}},  // starts before and reaches past the frame
      {-10, 30, 50, {0, 20, 0, -10}},    // starts before, ends inside
      {-200, 100, 50, {0, 0, 0, -50}},   // entirely before
      {30, 40, 50, {30, 20, 20, 0}},     // starts inside, reaches past
      {60, 10, 50, {60, 0, 50, 0}},      // starts after the frame
      {10, 20, 50, {10, 20, 0, 0}},      // inside
  };
  for (const auto& c : cases) {
    const input::Clip got = ClipWindow(c.x, c.size, c.frame);
    EXPECT_EQ(got.position, c.want.position) << c.x << "," << c.size;
    EXPECT_EQ(got.visible, c.want.visible) << c.x << "," << c.size;
    EXPECT_EQ(got.overhang, c.want.overhang) << c.x << "," << c.size;
    EXPECT_EQ(got.offset, c.want.offset) << c.x << "," << c.size;
  }
}

GFile Source(int32_t w, int32_t h, int32_t frames, int32_t rate_num, int32_t rate_den, int32_t depth = 24) {
  GFile g;
  std::memset(&g, 0, sizeof g);
  g.source_width = w;
  g.source_height = h;
  g.total_frames = frames;
  g.source_rate_num = rate_num;
  g.source_rate_den = rate_den;
  g.colour_depth = depth;
  return g;
}

TEST(Geometry, AspectAndHalvingAndDepth) {
  GFile g = Source(640, 480, 1, 15, 1);
  input::ApplyGeometry(&g, 0, -1, 240, 0, 0, 0, 0);
  EXPECT_EQ(g.scaled_width, 320);
  EXPECT_EQ(g.scaled_height, 240);
  EXPECT_EQ(g.colour_depth, 32);
  EXPECT_EQ(g.source_colour_depth, 24);

  g = Source(640, 480, 1, 15, 1);
  input::ApplyGeometry(&g, input::kFlagHalveHeight, 0, 0, 0, 0, 101, 0);
  EXPECT_EQ(g.scaled_width, 640);
  EXPECT_EQ(g.scaled_height, 240);
  EXPECT_EQ(g.window_width, 101);
  EXPECT_EQ(g.window_pitch, 104);

  g = Source(640, 480, 1, 15, 1, 8);
  input::ApplyGeometry(&g, 0, -1, -1, 0, 0, 0, 0);
  EXPECT_EQ(g.scaled_width, 640);
  EXPECT_EQ(g.colour_depth, 8);
}

TEST(Geometry, RangeAndRates) {
  GFile g = Source(16, 16, 100, 30, 1);
  input::ApplyRange(&g, 0, 0);
  input::ApplyRates(&g, 0, 0, 15, 1);
  EXPECT_EQ(g.frame_count, 100);
  EXPECT_EQ(g.output_frame_count, 50);
  // -100000 / 15, cut to a whole number: the negative code counts hundred-thousandths of a second.
  EXPECT_EQ(g.frame_time_code, -6666);

  g = Source(16, 16, 100, 30, 1);
  input::ApplyRange(&g, 5, 3);
  // Ranges count from 1 but first_frame from 0; an end before the start still leaves one frame.
  EXPECT_EQ(g.first_frame, 4);
  EXPECT_EQ(g.frame_count, 1);

  g = Source(16, 16, 10, 30, 1);
  input::ApplyRange(&g, 8, 50);
  EXPECT_EQ(g.first_frame, 7);
  EXPECT_EQ(g.frame_count, 3);

  // An output rate that would leave no frame is not taken; a source without a rate runs at 15.
  g = Source(16, 16, 1, 0, 0);
  input::ApplyRange(&g, 0, 0);
  input::ApplyRates(&g, 60, 2, 1, 100);
  EXPECT_EQ(g.source_rate_num, 15);
  // 60/2 is reduced to 30/1, and this input rate also stands in for the refused output rate.
  EXPECT_EQ(g.input_rate_num, 30);
  EXPECT_EQ(g.input_rate_den, 1);
  EXPECT_EQ(g.output_rate_num, 30);
  EXPECT_EQ(g.output_frame_count, 1);
}

TEST(Geometry, FlagsAreNormalised) {
  EXPECT_EQ(input::NormaliseFlags(0xC000 | 0x100 | 0x3 | 0x200 | 0x400 | 0x1800), 0x4000u | 0x100 | 0x3 | 0x1800);
  EXPECT_EQ(input::NormaliseFlags(0x8000), 0x8000u);
  // The result is 2 + 8: 0x1000 wins over the 1 of 0x800, and 0x2000 adds 8.
  EXPECT_EQ(input::FieldOption(0x800 | 0x1000 | 0x2000), 10);
}

}  // namespace
