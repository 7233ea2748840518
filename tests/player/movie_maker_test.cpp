// The built-in movies' maker: pictures coded by the video encoder (key frames now and then,
// the logo as sharp as the exact hand-made one) and the tone running ahead by the lead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "output/audio_track_encoder.h"
#include "player/assets/movie_maker.h"
#include "player/texts.h"
#include "veld/format/frame_payload.h"
#include "veld/format/veld_movie.h"
#include "veld/video/video_decoder.h"

namespace {

// Decoded luma of every frame, cropped to the picture.
std::vector<std::vector<uint8_t>> DecodeLuma(const std::vector<uint8_t>& bytes) {
  // On a failure the frames decoded so far are returned, and the callers notice by the count.
  std::vector<std::vector<uint8_t>> frames;
  VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY | VELD_OPEN_NO_BG_READ);
  EXPECT_NE(m, nullptr) << VeldLastError();
  if (!m) return frames;
  const int32_t w = static_cast<int32_t>(m->FileWidth), h = static_cast<int32_t>(m->FileHeight);
  // Frames are loaded by numbers from 1, while FrameIndex counts from 0, hence n - 1 below.
  for (uint32_t n = 1; n <= m->FrameCount; ++n) {
    VeldLoadFrameData(m, static_cast<int32_t>(n));
    VeldVideoSections video;
    if (m->ReadFailed || !VeldMovieVideo(m, &video)) {
      ADD_FAILURE() << "frame " << n;
      // Leaving the loop instead of returning lets VeldClose still run.
      break;
    }
    std::memset(m->BlockMap, 0, m->Blocks);
    // The lowest bit of an index entry marks a key frame and is passed on to the decoder.
    DecodeVideoPayload(m->PlaneSet, m->BlockMap, static_cast<int32_t>(m->BlockColumns), video.Start, video.End,
                       static_cast<int32_t>(m->FrameIndex[n - 1] & 1u), &m->StreamBuffers, m->EffectiveFlags,
                       m->HeaderFlags);
    const VeldPlaneSet* ps = m->PlaneSet;
    // With two plane sets the low bit of Current picks the one to read; otherwise it is set 0.
    const VeldPlane& luma = ps->Sets[ps->SetCount == 2 ? (ps->Current & 1) : 0][VELD_PLANE_LUMA];
    std::vector<uint8_t> frame;
    // Rows lie Pitch bytes apart but only w bytes of each are taken, so padding never enters the
    // comparison.
    for (int32_t y = 0; y < h; ++y) frame.insert(frame.end(), luma.Data + y * luma.Pitch, luma.Data + y * luma.Pitch + w);
    frames.push_back(std::move(frame));
  }
  VeldClose(m);
  return frames;
}

TEST(MovieMaker, LogoCodedAsSharpAsTheExactOne) {
  veldplay::MovieRecipe logo;
  logo.width = 224;
  logo.height = 252;
  logo.rate_num = 10;
  logo.quality = 100;
  logo.keyint = 1;
  logo.draw = [](int32_t) { return veldplay::DrawLogo(veldplay::kSiteAddress); };
  const std::vector<uint8_t> coded = veldplay::MakeMovie(logo);
  // Only the quality changes between the two recipes, so any difference in size or pixels comes
  // from the coding.
  logo.quality = -1;  // hand-made, every block exact
  const std::vector<uint8_t> exact = veldplay::MakeMovie(logo);
  ASSERT_FALSE(coded.empty());
  ASSERT_FALSE(exact.empty());
  EXPECT_LT(coded.size() * 3, exact.size());
  const auto a = DecodeLuma(coded), b = DecodeLuma(exact);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(a[0].size(), b[0].size());
  int worst = 0;
  double sse = 0;
  for (size_t i = 0; i < a[0].size(); ++i) {
    const int d = std::abs(a[0][i] - b[0][i]);
    worst = std::max(worst, d);
    sse += d * d;
  }
  EXPECT_LE(worst, 8);  // no ringing around the text
  // This is the peak signal-to-noise ratio in decibels. Above 50 means a mean squared error under
  // 65025 / 100000, about 0.65. The floor of 1.0 avoids dividing by zero when both pictures are
  // identical.
  EXPECT_GT(10 * std::log10(255.0 * 255.0 * a[0].size() / std::max(sse, 1.0)), 50.0);
}

TEST(MovieMaker, DemoHasKeyFramesEveryKeyintAndASoundLead) {
  veldplay::MovieRecipe demo;
  demo.width = 96;
  demo.height = 64;
  demo.frames = 45;
  demo.quality = 80;
  demo.keyint = 20;
  demo.tone_hz = 440;
  demo.draw = [](int32_t i) { return veldplay::DrawDemoFrame(96, 64, i, 45); };
  const std::vector<uint8_t> bytes = veldplay::MakeMovie(demo);
  ASSERT_FALSE(bytes.empty());
  VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY | VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  EXPECT_EQ(m->FrameCount, 45u);
  uint32_t keys = 0;
  for (uint32_t i = 0; i < m->FrameCount; ++i) keys += m->FrameIndex[i] & 1u;
  EXPECT_GE(keys, 3u);
  EXPECT_LE(keys, 5u);
  EXPECT_EQ(m->FrameIndex[0] & 1u, 1u);
  ASSERT_EQ(m->TrackCount, 1u);
  // The largest packet is the first: the lead plus one frame's share.
  const double first = (demo.sample_rate * (veld::output::kSoundLeadMs / 1000.0) + demo.sample_rate / 30.0) * 2;
  EXPECT_GE(m->TrackBufferSizes[0], first);
  VeldClose(m);
  EXPECT_EQ(DecodeLuma(bytes).size(), 45u);
}

}  // namespace
