/*
 * Checks blitter helpers that need no window: the mapping from pixel layouts to destination format
 * numbers, the black fill for each of those formats, the classification of a stretch along one
 * axis, and the order in which display depths are tried. The tests call the helpers directly with
 * fixed inputs, and the format numbers in the first test are the ones the fill test loops over.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "veld/blit/blit.h"
#include "veld/blit/blit_internal.h"

// Alpha matters: RGB888 is 3 while ARGB8888 is 5. So does plane order: YV12 is 15, but IYUV, which
// has its chroma planes swapped, yields -1.
TEST(BlitSurfaceFormat, MapsPixelLayoutsToDestinationFormats) {
  const struct {
    uint32_t sdl;
    int32_t format;
  } cases[] = {
      {SDL_PIXELFORMAT_INDEX8, 0},   {SDL_PIXELFORMAT_BGR24, 1},    {SDL_PIXELFORMAT_RGB24, 2},
      {SDL_PIXELFORMAT_RGB888, 3},   {SDL_PIXELFORMAT_BGR888, 4},   {SDL_PIXELFORMAT_ARGB8888, 5},
      {SDL_PIXELFORMAT_ABGR8888, 6}, {SDL_PIXELFORMAT_ARGB4444, 7}, {SDL_PIXELFORMAT_ARGB1555, 8},
      {SDL_PIXELFORMAT_RGB555, 9},   {SDL_PIXELFORMAT_RGB565, 10},  {SDL_PIXELFORMAT_YUY2, 13},
      {SDL_PIXELFORMAT_UYVY, 14},    {SDL_PIXELFORMAT_YV12, 15},    {SDL_PIXELFORMAT_IYUV, -1},
      {SDL_PIXELFORMAT_NV12, -1},    {SDL_PIXELFORMAT_RGBA8888, -1}, {SDL_PIXELFORMAT_BGR565, -1},
      {SDL_PIXELFORMAT_INDEX4LSB, -1}, {SDL_PIXELFORMAT_UNKNOWN, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlitSurfaceFormat(c.sdl), c.format) << SDL_GetPixelFormatName(c.sdl);
  }
  // Layouts no SDL format names, by their masks.
  EXPECT_EQ(veld::blit::FormatFromMasks(16, 0xFC00, 0x03E0, 0x001F, 0), 11);
  // Six red, six green and four blue bits, against 6-5-5 in the line above.
  EXPECT_EQ(veld::blit::FormatFromMasks(16, 0xFC00, 0x03F0, 0x000F, 0), 12);
  EXPECT_EQ(veld::blit::FormatFromMasks(15, 0x7C00, 0x03E0, 0x001F, 0), 9);
}

TEST(BlitFillBlack, EachFormatGetsItsBlackAndStaysInsideTheRows) {
  // The widest row takes 6 * 4 = 24 of the 32 bytes, so each format leaves padding where an
  // overrun shows up as a changed 0xEE.
  const int32_t w = 6, rows = 4, pitch = 32;
  for (int32_t format = 0; format <= 15; ++format) {
    SCOPED_TRACE(format);
    // Rows plus the two chroma planes of YV12, plus a guard area that must stay untouched.
    std::vector<uint8_t> buf(pitch * rows * 2 + 64, 0xEE);
    veld::blit::FillBlack(buf.data(), pitch, w, rows, format);
    if (format == 15) {
      EXPECT_EQ(buf[0], 16);
      EXPECT_EQ(buf[(rows - 1) * pitch + w - 1], 16);
      EXPECT_EQ(buf[(rows - 1) * pitch + w], 0xEE);  // past the row's pixels
      // V comes first, at 4 * 32 = 128, and U at 128 + 16 * 2 = 160, both with half the pitch and
      // half the rows.
      uint8_t* v = buf.data() + rows * pitch;
      uint8_t* u = v + (pitch / 2) * (rows / 2);
      EXPECT_EQ(v[0], 128);
      EXPECT_EQ(u[(rows / 2 - 1) * (pitch / 2) + w / 2 - 1], 128);
      EXPECT_EQ(u[(rows / 2) * (pitch / 2)], 0xEE);  // nothing after the U plane
    } else if (format == 13 || format == 14) {
      // Black is luma 0 with chroma 128 here, whereas YV12 uses luma 16. Luma is the first byte in
      // format 13 and the second in 14, so the last byte of a row is chroma in 13 and luma in 14.
      uint16_t word = buf[0] | buf[1] << 8;
      EXPECT_EQ(word, format == 13 ? 0x8000 : 0x0080);
      EXPECT_EQ(buf[(rows - 1) * pitch + 2 * w - 1], format == 13 ? 0x80 : 0x00);
      EXPECT_EQ(buf[(rows - 1) * pitch + 2 * w], 0xEE);
    } else {
      int32_t bytes = format == 0 ? 1 : format <= 2 ? 3 : format <= 6 ? 4 : 2;
      EXPECT_EQ(buf[(rows - 1) * pitch + w * bytes - 1], 0);
      EXPECT_EQ(buf[(rows - 1) * pitch + w * bytes], 0xEE);
      EXPECT_EQ(buf[rows * pitch], 0xEE);
    }
  }
}

// A whole-number ratio sets the INT flag: 640 / 320 = 2 does, 500 / 320 does not, and for
// reductions 320 / 160 does but 320 / 200 does not. The last argument selects the width or the
// height flags.
TEST(BlitStretchNeed, ClassifiesEachAxis) {
  using veld::blit::StretchNeed;
  EXPECT_EQ(StretchNeed(320, 320, true), 0u);
  EXPECT_EQ(StretchNeed(320, 640, true), BLIT_W_ENLARGE_INT);
  EXPECT_EQ(StretchNeed(320, 500, true), BLIT_W_ENLARGE);
  EXPECT_EQ(StretchNeed(320, 160, true), BLIT_W_REDUCE_INT);
  EXPECT_EQ(StretchNeed(320, 200, true), BLIT_W_REDUCE);
  EXPECT_EQ(StretchNeed(240, 720, false), BLIT_H_ENLARGE_INT);
  EXPECT_EQ(StretchNeed(240, 100, false), BLIT_H_REDUCE);
}

TEST(BlitDepthOrder, FollowsTheDepthCode) {
  const struct {
    int32_t code;
    int32_t order[4];
  } cases[] = {{16, {16}}, {8, {8}}, {1, {16, 32, 24}}, {2, {32, 24, 16}}, {3, {32, 24}}, {0, {}}, {7, {}}};
  for (const auto& c : cases) {
    // The array starts uninitialised, so DepthOrder has to write all four slots. Slots missing
    // from a case's list are 0, and codes 0 and 7 give no depth at all.
    int32_t got[4];
    veld::blit::DepthOrder(c.code, got);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.order[i]) << "code " << c.code << " slot " << i;
  }
}
