// Rectangles, display modes, bottom-up destinations and changed-area conversion.
#include <gtest/gtest.h>

#include "tests/convert/convert_fixture.h"

using veld::convert::ConvertRect;

namespace {

constexpr uint8_t kMarker = 0xA5;

// Converts the whole output of f into a fresh marked buffer.
TestBuffer Whole(TestFrame& f, uint32_t flags, int32_t extra_rows = 0) {
  // The low four bits of the flags choose the pixel type. The pitch has no padding, so each byte
  // of an output row belongs to a pixel.
  const int32_t bpp = veld::convert::BytesPerPixel(flags & 15);
  TestBuffer out(f.ctx.OutWidth * bpp, f.ctx.OutHeight + extra_rows, kMarker);
  ConvertRect(&f.ctx, out.bytes.data(), out.pitch, f.ctx.OutHeight, 0, 0, 0, 0,
              f.ctx.OutWidth, f.ctx.OutHeight, flags);
  return out;
}

TEST(ConvertRect, ChangedAreasMatchWholeConversionAndLeaveTheRest) {
  for (uint32_t mode = 0; mode <= 6; ++mode)
    for (uint32_t type : {uint32_t(Bgrx32), uint32_t(Rgb565), uint32_t(Yuy2), uint32_t(Palette8)}) {
      TestFrame f(100, 70, false, mode);  // 7 x 5 cells, the last ones partial
      f.Randomise(mode * 16 + type);
      std::mt19937 rng(type);
      // About a third of the cells are marked as changed, so changed and unchanged cells lie next
      // to each other.
      for (auto& cell : f.map) cell = (rng() % 3) == 0;
      f.ctx.DecodeCount = f.ctx.FullCopyLimit;  // at the limit: only changed areas
      const TestBuffer whole = Whole(f, type | VELD_COPY_WHOLE);
      const TestBuffer part = Whole(f, type);
      const int32_t bpp = veld::convert::BytesPerPixel(type);
      const int32_t sx = f.ctx.OutWidth / 100, sy = f.ctx.OutHeight / 70;
      for (int32_t r = 0; r < f.ctx.OutHeight; ++r)
        for (int32_t c = 0; c < f.ctx.OutWidth; ++c) {
          // Output positions are scaled back to the frame before the cell is looked up. In mode 4,
          // output column 150 is frame column 75, which lies in cell column 4.
          const int32_t fr = r / sy, fc = c / sx;
          const bool changed = f.map[(fr / 16) * f.ctx.BlockColumns + fc / 16] != 0;
          const size_t at = size_t(r) * whole.pitch + size_t(c) * bpp;
          for (int b = 0; b < bpp; ++b) {
            // Modes that skip rows need no special case: the whole conversion leaves the marker
            // there too, so both branches expect the same byte.
            const uint8_t expect = changed ? whole.bytes[at + b] : kMarker;
            ASSERT_EQ(part.bytes[at + b], expect)
                << "mode " << mode << " type " << type << " at " << r << "," << c;
          }
        }
    }
}

TEST(ConvertRect, CountBelowTheLimitConvertsEverything) {
  TestFrame f(64, 32, false);
  f.Randomise(7);
  std::fill(f.map.begin(), f.map.end(), 0);
  // 64 x 32 gives 8 cells and a limit of 2. A count of 1 converts everything although the map is
  // empty; a count of 2 makes the map decide, and nothing is written.
  f.ctx.DecodeCount = f.ctx.FullCopyLimit - 1;
  EXPECT_EQ(Whole(f, Bgrx32).bytes, Whole(f, Bgrx32 | VELD_COPY_WHOLE).bytes);
  f.ctx.DecodeCount = f.ctx.FullCopyLimit;
  const TestBuffer none = Whole(f, Bgrx32);
  EXPECT_EQ(none.bytes, std::vector<uint8_t>(none.bytes.size(), kMarker));
}

TEST(ConvertRect, NegativePitchWritesBottomUp) {
  for (uint32_t type : {uint32_t(Bgr24), uint32_t(Rgb565), uint32_t(Uyvy)}) {
    TestFrame f(50, 9, false);
    f.Randomise(type);
    const TestBuffer top = Whole(f, type);
    TestBuffer bottom(top.pitch, 12, kMarker);
    // The rectangle's first row goes to destination row 2, counted from the bottom.
    ConvertRect(&f.ctx, bottom.bytes.data(), -bottom.pitch, 12, 0, 2, 0, 0, 50, 9, type);
    // Rectangle row 0 lands in buffer row 12 - 1 - 2 = 9 and row 8 in buffer row 1. That leaves
    // rows 0, 10 and 11 with the marker.
    for (int32_t r = 0; r < 9; ++r)
      EXPECT_EQ(0, memcmp(bottom.Row(12 - 1 - 2 - r), top.bytes.data() + size_t(r) * top.pitch,
                          size_t(top.pitch)))
          << "type " << type << " row " << r;
    for (int32_t r : {0, 10, 11})
      EXPECT_EQ(bottom.Row(r)[0], kMarker) << "row " << r;
  }
}

TEST(ConvertRect, DisplayModesPlaceRows) {
  // The same size and seed as the frames in the loop give the same planes, so this mode 0 output
  // serves as the reference for each display mode.
  TestFrame plain(40, 8, false);
  plain.Randomise(3);
  const TestBuffer base = Whole(plain, Bgrx32);
  auto frame_row = [&](int32_t r) { return base.bytes.data() + size_t(r) * base.pitch; };
  for (uint32_t mode = 1; mode <= 6; ++mode) {
    TestFrame f(40, 8, false, mode);
    f.Randomise(3);
    const TestBuffer out = Whole(f, Bgrx32);
    const bool wide = mode >= 3 && mode <= 5;
    for (int32_t r = 0; r < f.ctx.OutHeight; ++r) {
      const uint8_t* row = out.bytes.data() + size_t(r) * out.pitch;
      int32_t source = r;  // frame row shown on this destination row, -1 for untouched
      // Modes 1 and 4 show each frame row twice. Modes 2 and 5 fill only the even rows: row 6
      // shows frame row 3 and row 7 stays untouched. Mode 6 also skips odd rows but keeps the
      // height, so row 6 shows frame row 6.
      if (mode == 1 || mode == 4) source = r / 2;
      if (mode == 2 || mode == 5) source = (r & 1) ? -1 : r / 2;
      if (mode == 6) source = (r & 1) ? -1 : r;
      SCOPED_TRACE(testing::Message() << "mode " << mode << " row " << r);
      if (source < 0) {
        EXPECT_EQ(std::vector<uint8_t>(row, row + out.pitch),
                  std::vector<uint8_t>(size_t(out.pitch), kMarker));
        continue;
      }
      // Wide modes repeat each pixel, so output columns 6 and 7 both show frame column 3.
      for (int32_t c = 0; c < f.ctx.OutWidth; ++c)
        EXPECT_EQ(0, memcmp(row + 4 * c, frame_row(source) + 4 * (wide ? c / 2 : c), 4));
    }
  }
}

TEST(ConvertRect, RectanglesAndClipping) {
  TestFrame f(40, 8, false, 4);  // output 80 x 16
  f.Randomise(9);
  const TestBuffer whole = Whole(f, Rgb565);
  // A rectangle in output coordinates lands at the destination position.
  TestBuffer part(whole.pitch, 16, kMarker);
  // The destination is (4, 2), the source corner (20, 4) and the size 40 x 8. At two bytes per
  // pixel this makes the offsets 8 and 40 and the length 80 used below. Rows 2 to 9 are written,
  // so rows 1 and 10 keep the marker.
  EXPECT_GT(ConvertRect(&f.ctx, part.bytes.data(), part.pitch, 16, 4, 2, 20, 4, 40, 8, Rgb565), 0);
  for (int32_t r = 0; r < 8; ++r)
    EXPECT_EQ(0, memcmp(part.Row(2 + r) + 8, whole.bytes.data() + size_t(4 + r) * whole.pitch + 40, 80));
  EXPECT_EQ(part.Row(1)[8], kMarker);
  EXPECT_EQ(part.Row(10)[8], kMarker);
  // Entirely outside the frame: nothing converted.
  TestBuffer none(whole.pitch, 16, kMarker);
  // Column 200 lies beyond the 80 output columns, and the next call has a width of zero. Both
  // return 0 and leave the buffer alone.
  EXPECT_EQ(ConvertRect(&f.ctx, none.bytes.data(), none.pitch, 16, 0, 0, 200, 0, 10, 10, Rgb565), 0);
  EXPECT_EQ(ConvertRect(&f.ctx, none.bytes.data(), none.pitch, 16, 0, 0, 0, 0, 0, 10, Rgb565), 0);
  EXPECT_EQ(none.bytes, std::vector<uint8_t>(none.bytes.size(), kMarker));
  // A rectangle reaching past the frame is cut at its edge, and rows past the destination
  // height are not written.
  TestBuffer clipped(whole.pitch, 16, kMarker);
  // The size is first cut to 80 x 16, then the destination height of 10 stops the output after row
  // 9, although the buffer itself has 16 rows.
  ConvertRect(&f.ctx, clipped.bytes.data(), clipped.pitch, 10, 0, 0, 0, 0, 500, 500, Rgb565);
  EXPECT_EQ(0, memcmp(clipped.bytes.data(), whole.bytes.data(), size_t(whole.pitch) * 10));
  EXPECT_EQ(clipped.Row(10)[0], kMarker);
}

// A null context, a null destination and a context without planes each return 0 before a byte is
// written.
TEST(ConvertRect, MissingPiecesConvertNothing) {
  TestFrame f(16, 16, false);
  TestBuffer out(64, 16, kMarker);
  EXPECT_EQ(ConvertRect(nullptr, out.bytes.data(), 64, 16, 0, 0, 0, 0, 16, 16, Bgrx32), 0);
  EXPECT_EQ(ConvertRect(&f.ctx, nullptr, 64, 16, 0, 0, 0, 0, 16, 16, Bgrx32), 0);
  f.ctx.PlaneSet = nullptr;
  EXPECT_EQ(ConvertRect(&f.ctx, out.bytes.data(), 64, 16, 0, 0, 0, 0, 16, 16, Bgrx32), 0);
  EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), kMarker));
}

}  // namespace
