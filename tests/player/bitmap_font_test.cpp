/*
 * Draws text into plain pixel arrays and counts or compares the pixels, so the font is tested
 * without a window.
 */
#include "platform/bitmap_font.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldplay {
namespace {

TEST(BitmapFont, DrawsYellowOnBlackInsideTheBuffer) {
  const int w = 40, h = 10;
  std::vector<uint32_t> px(w * h, 0x123456);
  // Starting at column 35 of 40 leaves room for one cell, and rows 1 to 8 fit into the height of
  // 10.
  veld::platform::FontDrawText(px.data(), w, h, w, 35, 1, "Fr: 1", 0xFFFF00, 0x000000);  // clipped on the right
  int ink = 0, paper = 0;
  for (uint32_t p : px) {
    ink += (p == 0xFFFF00);
    paper += (p == 0x000000);
  }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(ink + paper, 5 * 8);  // only the one visible cell was written
  EXPECT_EQ(veld::platform::FontTextWidth("Fr: 1"), 5 * veld::platform::kFontCellWidth);
}

TEST(BitmapFont, GlyphsDiffer) {
  const int w = veld::platform::kFontCellWidth, h = veld::platform::kFontCellHeight;
  std::vector<uint32_t> a(w * h), b(w * h);
  veld::platform::FontDrawText(a.data(), w, h, w, 0, 0, "8", 1, 0);
  veld::platform::FontDrawText(b.data(), w, h, w, 0, 0, "0", 1, 0);
  // Guards against glyphs that all come out alike.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace veldplay
