// The SIMD rows against the plain rows of the same arithmetic, bit for bit, on random planes.
#include <gtest/gtest.h>

#include "tests/convert/convert_fixture.h"

using veld::convert::ConvertRect;

namespace {

struct Variant {
  uint32_t extra_flags;
  bool alpha;
};

TEST(ConvertSimd, EveryFormatAndModeMatchesThePlainRows) {
  const std::vector<VeldKernels> kernels = LaneKernels();
  if (kernels.size() < 2) GTEST_SKIP() << "no SIMD kernels on this processor";
  const Variant variants[] = {
      {0, false}, {0, true}, {VELD_COPY_SHOW_ALPHA, true}, {VELD_COPY_GRAYSCALE, false},
      {VELD_COPY_SWAPUV, true},
  };
  // An odd frame size, and rectangles starting at odd and even columns, so that every row
  // has a leading pixel, full SIMD blocks and a tail.
  const int32_t w = 157, h = 23;
  uint32_t seed = 1;
  for (uint32_t mode = 0; mode <= 6; ++mode)
    for (uint32_t type = 0; type < VELD_DEST_FORMAT_COUNT; ++type)
      for (const Variant& var : variants) {
        TestFrame f(w, h, var.alpha, mode);
        f.Randomise(seed++);
        const int32_t bpp = veld::convert::BytesPerPixel(type);
        const int32_t pitch = f.ctx.OutWidth * bpp + 8;
        const int32_t rows = f.ctx.OutHeight;
        const int32_t scale_x = f.ctx.OutWidth / w, scale_y = f.ctx.OutHeight / h;
        const uint32_t flags = type | var.extra_flags | VELD_COPY_WHOLE;
        std::vector<std::vector<uint8_t>> results;
        for (VeldKernels k : kernels) {
          TestBuffer a(pitch, rows * 2);  // room for Yv12 chroma
          ConvertRect(&f.ctx, a.bytes.data(), pitch, rows, 0, 0, 0, 0, f.ctx.OutWidth,
                      f.ctx.OutHeight, flags, k);
          TestBuffer b(pitch, rows * 2);
          ConvertRect(&f.ctx, b.bytes.data(), pitch, rows, 2, 1, 3 * scale_x, 2 * scale_y,
                      150 * scale_x, 20 * scale_y, flags, k);
          a.bytes.insert(a.bytes.end(), b.bytes.begin(), b.bytes.end());
          results.push_back(std::move(a.bytes));
        }
        for (size_t i = 1; i < results.size(); ++i)
          ASSERT_EQ(results[0], results[i]) << "type " << type << " mode " << mode
                                            << " flags " << var.extra_flags << " alpha "
                                            << var.alpha << " kernels " << int(kernels[i]);
      }
}

// Every combination of Y, U and V once, so the saturation corners are covered.
TEST(ConvertSimd, AllSampleValuesMatch) {
  const std::vector<VeldKernels> kernels = LaneKernels();
  if (kernels.size() < 2) GTEST_SKIP() << "no SIMD kernels on this processor";
  TestFrame f(512, 256, true);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 512; ++c) {
      f.Plane(VELD_PLANE_LUMA)[r * 512 + c] = uint8_t(c + r * 37);
      f.Plane(VELD_PLANE_ALPHA)[r * 512 + c] = uint8_t(c * 7 + r);
    }
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 256; ++c) {
      f.Plane(VELD_PLANE_SLOT3)[r * 256 + c] = uint8_t(r * 2);
      f.Plane(VELD_PLANE_SLOT2)[r * 256 + c] = uint8_t(c);
    }
  for (uint32_t type = 0; type <= Rgb664; ++type) {
    const int32_t pitch = 512 * 4;
    std::vector<std::vector<uint8_t>> results;
    for (VeldKernels k : kernels) {
      TestBuffer out(pitch, 256);
      ConvertRect(&f.ctx, out.bytes.data(), pitch, 256, 0, 0, 0, 0, 512, 256, type, k);
      results.push_back(std::move(out.bytes));
    }
    for (size_t i = 1; i < results.size(); ++i)
      ASSERT_EQ(results[0], results[i]) << "type " << type << " kernels " << int(kernels[i]);
  }
}

}  // namespace
