// The movie-level copy: context from the movie, skip mark, late reports and flags bookkeeping.
#include <gtest/gtest.h>

#include "tests/convert/convert_fixture.h"
#include "veld/convert/veld_convert.h"
#include "veld/format/veld_movie.h"

using veld::convert::ConvertRect;

namespace {

constexpr uint8_t kMarker = 0xA5;

// Borrows the planes and map of the frame, which must outlive it. The plain values are copied
// once, so later changes to the frame's context do not reach the movie.
struct MovieOnFrame {
  explicit MovieOnFrame(TestFrame& f) {
    movie.PlaneSet = &f.set;
    movie.BlockMap = f.map.data();
    movie.BlockColumns = uint32_t(f.ctx.BlockColumns);
    movie.FileWidth = uint32_t(f.width);
    movie.FileHeight = uint32_t(f.height);
    movie.OutWidth = f.ctx.OutWidth;
    movie.OutHeight = f.ctx.OutHeight;
    movie.EffectiveFlags = f.ctx.EffectiveFlags;
    movie.FullCopyLimit = f.ctx.FullCopyLimit;
  }
  VeldMovie movie{};
};

// The hooks are plain functions without a user pointer, so their answer and call count have to
// live in globals.
veld::convert::CopyDecision g_decision = veld::convert::kCopyOnTime;
int g_topUps = 0;

veld::convert::CopyDecision Decide(VeldMovie*, uint32_t) { return g_decision; }
void TopUp(VeldMovie*, uint32_t) { ++g_topUps; }

class ConvertFrame : public testing::Test {
 protected:
  // Hooks and globals outlast a single test, so both are reset to keep one test's decision from
  // reaching the next.
  void TearDown() override {
    veld::convert::SetCopyHooks(nullptr, nullptr);
    g_decision = veld::convert::kCopyOnTime;
    g_topUps = 0;
  }
};

TEST_F(ConvertFrame, WholeFrameMatchesTheContextConversion) {
  TestFrame f(48, 20, true, 4);
  f.Randomise(5);
  MovieOnFrame m(f);
  // Mode 4 doubles both directions: 48 x 20 becomes 96 x 40, with four bytes per pixel.
  TestBuffer expect(96 * 4, 40, kMarker), got(96 * 4, 40, kMarker);
  ConvertRect(&f.ctx, expect.bytes.data(), expect.pitch, 40, 0, 0, 0, 0, 96, 40, Bgra32);
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgra32, got.bytes.data(), got.pitch, 40, 0, 0), 0);
  EXPECT_EQ(got.bytes, expect.bytes);
  // The copy flags of the last copy carry the movie's display mode.
  EXPECT_EQ(m.movie.LastCopyFlags, Bgra32 | (4u << 28));
}

TEST_F(ConvertFrame, SkipMarkAndLateFrames) {
  TestFrame f(32, 16, false);
  f.Fill(128, 128, 128);
  MovieOnFrame m(f);
  TestBuffer out(128, 16, kMarker);
  const std::vector<uint8_t> untouched = out.bytes;
  // A return of 1 is the skip mark.
  m.movie.SkipThisBlit = 1;
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgrx32, out.bytes.data(), out.pitch, 16, 0, 0), 1);
  EXPECT_EQ(out.bytes, untouched);
  m.movie.SkipThisBlit = 0;
  // An empty rectangle converts nothing and returns the skip mark.
  EXPECT_EQ(VeldConvertFrame(&m.movie, out.bytes.data(), out.pitch, 16, 0, 0, 40, 0, 8, 8, Bgrx32), 0);
  EXPECT_EQ(out.bytes, untouched);

  veld::convert::SetCopyHooks(Decide, TopUp);
  // A skip decision writes nothing, returns 1 and does not call the top-up hook.
  g_decision = veld::convert::kCopySkip;
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgrx32, out.bytes.data(), out.pitch, 16, 0, 0), 1);
  EXPECT_EQ(out.bytes, untouched);
  EXPECT_EQ(g_topUps, 0);
  // A late frame also returns 1, yet it is converted and the top-up hook runs once. The return
  // value alone therefore does not tell whether pixels were written.
  g_decision = veld::convert::kCopyLate;
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgrx32, out.bytes.data(), out.pitch, 16, 0, 0), 1);
  EXPECT_NE(out.bytes, untouched);
  EXPECT_EQ(g_topUps, 1);
  // On time returns 0, and the count stays at 1 because the top-up hook is for late frames.
  g_decision = veld::convert::kCopyOnTime;
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgrx32 | VELD_COPY_NO_PREFILL, out.bytes.data(),
                                  out.pitch, 16, 0, 0), 0);
  EXPECT_EQ(g_topUps, 1);
}

TEST_F(ConvertFrame, MissingMovieOrBuffer) {
  TestFrame f(16, 16, false);
  MovieOnFrame m(f);
  TestBuffer out(64, 16, kMarker);
  EXPECT_EQ(VeldConvertWholeFrame(nullptr, Bgrx32, out.bytes.data(), 64, 16, 0, 0), 0);
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgrx32, nullptr, 64, 16, 0, 0), 0);
  // A movie without planes is treated like a missing movie or buffer: the result is 0, not the
  // skip mark, and the destination keeps its marker.
  m.movie.PlaneSet = nullptr;
  EXPECT_EQ(VeldConvertWholeFrame(&m.movie, Bgrx32, out.bytes.data(), 64, 16, 0, 0), 0);
  EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), kMarker));
}

}  // namespace
