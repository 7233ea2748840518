// Colour values of both arithmetic paths, dither, alpha placement and the packed layouts.
#include <gtest/gtest.h>

#include "tests/convert/convert_fixture.h"
#include "platform/cpu.h"
#include "veld/convert/convert_arith.h"

using veld::convert::ConvertRect;

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << c.r << "," << c.g << "," << c.b;
}

// Converts a flat 40x4 frame to Bgrx32 and returns the pixel at column 37 (past the SIMD
// blocks) and column 3 (inside them); both must agree.
Rgb Convert(uint8_t y, uint8_t u, uint8_t v, VeldKernels k) {
  TestFrame f(40, 4, false);
  f.Fill(y, u, v);
  TestBuffer out(40 * 4, 4);
  ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 4, 0, 0, 0, 0, 40, 4, Bgrx32, k);
  const uint8_t* p = out.Row(2) + 37 * 4;
  const uint8_t* q = out.Row(1) + 3 * 4;
  EXPECT_EQ(p[3], 0);
  EXPECT_EQ(0, memcmp(p, q, 4));
  return Rgb{p[2], p[1], p[0]};
}

struct ValueCase {
  uint8_t y, u, v;
  Rgb lane, table;
};

// The lane values are those of the 16-bit-lane arithmetic; the table values follow from
// R = Y' + 4V', G = Y' - U' - 2V', B = Y' + 5U' with the lookup tables.
const ValueCase kValues[] = {
    {16, 128, 128, {0, 1, 0}, {0, 0, 0}},
    {235, 128, 128, {254, 255, 254}, {255, 255, 255}},
    {255, 128, 128, {255, 255, 255}, {255, 255, 255}},
    {128, 128, 128, {130, 131, 129}, {130, 130, 130}},
    {81, 90, 240, {255, 1, 0}, {255, 1, 0}},
    {0, 0, 0, {0, 138, 0}, {0, 156, 0}},
};

TEST(ConvertValues, BothPathsGiveTheirOwnValues) {
  for (const ValueCase& c : kValues) {
    for (VeldKernels k : LaneKernels())
      EXPECT_EQ(Convert(c.y, c.u, c.v, k), c.lane)
          << int(c.y) << "," << int(c.u) << "," << int(c.v) << " kernels " << int(k);
    EXPECT_EQ(Convert(c.y, c.u, c.v, VeldKernels::Table), c.table)
        << int(c.y) << "," << int(c.u) << "," << int(c.v);
  }
}

TEST(ConvertValues, TableRanges) {
  const auto& t = veld::convert::Tables();
  EXPECT_EQ(t.Y[15], 0);
  EXPECT_EQ(t.Y[16], 0);
  EXPECT_EQ(t.Y[234], 254);
  EXPECT_EQ(t.Y[235], 255);
  EXPECT_EQ(t.C[0], -52);
  EXPECT_EQ(t.C[127], -1);
  EXPECT_EQ(t.C[128], 0);
  EXPECT_EQ(t.C[255], 51);
}

// Y = 128 gives red 130 (table) or a 12-bit value of 2083 (lanes); in Rgb565 red keeps 5 bits,
// and only the 3/4 dither (odd row, odd column) lifts it from 16 to 17.
TEST(ConvertValues, DitherFollowsFrameRowAndColumn) {
  std::vector<VeldKernels> all = LaneKernels();
  all.push_back(VeldKernels::Table);
  for (VeldKernels k : all) {
    TestFrame f(40, 4, false);
    f.Fill(128, 128, 128);
    TestBuffer out(80, 4);
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 4, 0, 0, 0, 0, 40, 4, Rgb565, k);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 40; ++c) {
        const uint16_t p = uint16_t(out.Row(r)[2 * c] | out.Row(r)[2 * c + 1] << 8);
        EXPECT_EQ(p >> 11, (r & 1) && (c & 1) ? 17 : 16) << r << "," << c << " " << int(k);
      }
    // A rectangle starting at an odd frame row and column keeps the frame's pattern.
    TestBuffer part(80, 4);
    ConvertRect(&f.ctx, part.bytes.data(), part.pitch, 4, 0, 0, 1, 1, 39, 3, Rgb565, k);
    EXPECT_EQ(part.Row(0)[1] >> 3, 17);
    EXPECT_EQ(part.Row(0)[3] >> 3, 16);
  }
}

TEST(ConvertValues, PaletteIndexIsThreeThreeTwo) {
  // White and black, then a red that keeps its top bits.
  std::vector<VeldKernels> all = LaneKernels();
  all.push_back(VeldKernels::Table);
  for (VeldKernels k : all) {
    TestFrame f(40, 2, false);
    f.Fill(255, 128, 128);
    TestBuffer out(40, 2);
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, Palette8, k);
    for (int c = 0; c < 40; ++c) EXPECT_EQ(out.Row(0)[c], 0xFF) << int(k);
    f.Fill(16, 128, 128);
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, Palette8, k);
    for (int c = 0; c < 40; ++c) EXPECT_EQ(out.Row(0)[c], 0) << int(k);
    f.Fill(81, 90, 240);  // red 255, green 1, blue 0
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, Palette8, k);
    for (int c = 0; c < 40; ++c) EXPECT_EQ(out.Row(0)[c], 7) << int(k);
  }
}

struct AlphaCase {
  VeldDestFormat type;
  bool alpha_plane;
  uint32_t mask;       // alpha bits in the pixel
  uint32_t expected;   // their value for an alpha sample of 0xC3
};

TEST(ConvertValues, AlphaPlacement) {
  const AlphaCase cases[] = {
      {Bgra32, true, 0xFF000000u, 0xC3000000u}, {Rgba32, true, 0xFF000000u, 0xC3000000u},
      {Argb4444, true, 0xF000u, 0xC000u},       {Argb1555, true, 0x8000u, 0x8000u},
      {Bgra32, false, 0xFF000000u, 0},          {Argb4444, false, 0xF000u, 0},
      {Argb1555, false, 0x8000u, 0},            {Bgrx32, true, 0xFF000000u, 0},
  };
  std::vector<VeldKernels> all = LaneKernels();
  all.push_back(VeldKernels::Table);
  for (const AlphaCase& c : cases)
    for (VeldKernels k : all) {
      TestFrame f(40, 2, c.alpha_plane);
      f.Fill(255, 128, 128, 0xC3);
      const int bpp = veld::convert::BytesPerPixel(c.type);
      TestBuffer out(40 * bpp, 2);
      ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, c.type, k);
      for (int x = 0; x < 40; ++x) {
        uint32_t p = 0;
        for (int b = 0; b < bpp; ++b) p |= uint32_t(out.Row(1)[x * bpp + b]) << (8 * b);
        EXPECT_EQ(p & c.mask, c.expected) << c.type << " x " << x << " kernels " << int(k);
      }
    }
}

// Show-alpha converts the alpha plane as a grey picture; grayscale ignores the chroma planes;
// the chroma swap exchanges the two chroma slots.
TEST(ConvertValues, ShowAlphaGrayscaleAndSwap) {
  for (VeldKernels k : LaneKernels()) {
    TestFrame f(40, 2, true);
    f.Fill(81, 90, 240, 235);
    TestBuffer out(160, 2);
    auto pixel = [&](uint32_t flags) {
      ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, flags, k);
      const uint8_t* p = out.Row(1) + 4 * 33;
      return Rgb{p[2], p[1], p[0]};
    };
    EXPECT_EQ(pixel(Bgrx32), (Rgb{255, 1, 0}));
    f.ctx.EffectiveFlags = VELD_REV_SWAPUV;  // U = 240, V = 90
    EXPECT_EQ(pixel(Bgrx32), Convert(81, 240, 90, k));
    f.ctx.EffectiveFlags = VELD_OPEN_LUMA_ONLY;
    EXPECT_EQ(pixel(Bgrx32), Convert(81, 128, 128, k));
    f.ctx.EffectiveFlags = 0;
    EXPECT_EQ(pixel(Bgrx32 | VELD_COPY_SHOW_ALPHA), Convert(235, 90, 240, k));
    // Without an alpha plane show-alpha is dropped.
    TestFrame g(40, 2, false);
    g.Fill(81, 90, 240);
    ConvertRect(&g.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2,
                Bgrx32 | VELD_COPY_SHOW_ALPHA, k);
    EXPECT_EQ(out.Row(0)[2], 255);
  }
}

TEST(ConvertValues, PackedAndPlanarYuvLayouts) {
  TestFrame f(4, 2, false);
  const uint8_t luma[4] = {10, 11, 12, 13};
  for (int r = 0; r < 2; ++r) memcpy(f.Plane(VELD_PLANE_LUMA) + r * f.set.LumaWidth, luma, 4);
  f.Plane(VELD_PLANE_SLOT3)[0] = 100;  // U
  f.Plane(VELD_PLANE_SLOT3)[1] = 101;
  f.Plane(VELD_PLANE_SLOT2)[0] = 200;  // V
  f.Plane(VELD_PLANE_SLOT2)[1] = 201;
  std::vector<VeldKernels> all = LaneKernels();
  all.push_back(VeldKernels::Table);
  for (VeldKernels k : all) {
    TestBuffer out(8, 2);
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 4, 2, Yuy2, k);
    EXPECT_EQ(std::vector<uint8_t>(out.Row(0), out.Row(0) + 8),
              (std::vector<uint8_t>{10, 100, 11, 200, 12, 101, 13, 201}));
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 4, 2, Uyvy, k);
    EXPECT_EQ(std::vector<uint8_t>(out.Row(1), out.Row(1) + 8),
              (std::vector<uint8_t>{100, 10, 200, 11, 101, 12, 201, 13}));
    // Yv12 into a 4 x 2 buffer: luma rows, then one V row of 2, then one U row of 2.
    TestBuffer planar(4, 3, 0);
    ConvertRect(&f.ctx, planar.bytes.data(), 4, 2, 0, 0, 0, 0, 4, 2, Yv12, k);
    EXPECT_EQ(std::vector<uint8_t>(planar.bytes.begin(), planar.bytes.begin() + 12),
              (std::vector<uint8_t>{10, 11, 12, 13, 10, 11, 12, 13, 200, 201, 100, 101}));
  }
  // Width doubling repeats each luma sample and each chroma pair.
  TestFrame d(4, 2, false, 3);
  memcpy(d.Plane(VELD_PLANE_LUMA), luma, 4);
  d.Plane(VELD_PLANE_SLOT3)[0] = 100;
  d.Plane(VELD_PLANE_SLOT2)[0] = 200;
  TestBuffer out(16, 2);
  ConvertRect(&d.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 4, 2, Yuy2);
  EXPECT_EQ(std::vector<uint8_t>(out.Row(0), out.Row(0) + 8),
            (std::vector<uint8_t>{10, 100, 10, 200, 11, 100, 11, 200}));
}

}  // namespace

namespace {

// The processor features in use choose the path: without SIMD the table path runs.
TEST(ConvertValues, FeatureWordChoosesThePath) {
  const uint32_t before = veld::platform::CpuFeatures();
  TestFrame f(40, 2, false);
  f.Fill(16, 128, 128);
  TestBuffer out(160, 2);
  VeldControlPlatformFeatures(0, VELD_CPU_SSE2 | VELD_CPU_AVX2);
  ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, Bgrx32);
  EXPECT_EQ(out.Row(1)[4 * 35 + 1], 0);  // table path: green 0
  VeldControlPlatformFeatures(before, 0);
  if (before & VELD_CPU_SSE2) {
    ConvertRect(&f.ctx, out.bytes.data(), out.pitch, 2, 0, 0, 0, 0, 40, 2, Bgrx32);
    EXPECT_EQ(out.Row(1)[4 * 35 + 1], 1);  // lane path: green 1
  }
  EXPECT_EQ(veld::platform::CpuFeatures(), before);
}

}  // namespace
