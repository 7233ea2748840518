// Keyframe search, seeking (against decoding straight through) and sound-track extraction,
// on movies made in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/seek/seek_movies.h"
#include "tests/support/sink_sound.h"
#include "veld/seek/veld_seek.h"
#include "veld/sound/sound_install.h"
#include "veld/sound/sound_output.h"
#include "veld/timing/timing.h"

namespace {

using namespace seektest;

// The visible pixels of the decoded picture: luma, then both chroma planes.
std::vector<uint8_t> Picture(const VeldMovie* m) {
  const VeldPlaneSet* ps = m->PlaneSet;
  const VeldPlane* set = ps->Sets[ps->SetCount == 2 ? (ps->Current & 1) : 0];
  std::vector<uint8_t> out;
  const int32_t sizes[3][2] = {{kW, kH}, {(kW + 1) / 2, (kH + 1) / 2}, {(kW + 1) / 2, (kH + 1) / 2}};
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < sizes[p][1]; ++y)
      out.insert(out.end(), set[p].Data + y * set[p].Pitch, set[p].Data + y * set[p].Pitch + sizes[p][0]);
  return out;
}

struct SeekMovies : ::testing::Test {
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> straight;  // picture of every frame, decoded in order
  VeldMovie* m = nullptr;

  void Make(bool with_sound) {
    bytes = VideoMovie(10, with_sound);
    ASSERT_FALSE(bytes.empty());
    VeldMovie* ref = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_NO_BG_READ);
    ASSERT_NE(ref, nullptr) << VeldLastError();
    straight.assign(1, {});
    for (int n = 1; n <= kFrames; ++n) {
      ASSERT_EQ(VeldDecodeFrame(ref), 0);
      straight.push_back(Picture(ref));
      VeldAdvanceFrame(ref);
    }
    VeldClose(ref);
    m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_NO_BG_READ);
    ASSERT_NE(m, nullptr) << VeldLastError();
  }
  void TearDown() override { VeldClose(m); }
};

TEST(FindKeyframe, PreviousNextAndNearestWithTies) {
  veld::MovieSpec spec;
  veld::MovieWriter w(spec);
  for (int n = 1; n <= 10; ++n) w.AddFrame(std::vector<uint8_t>(8, 0), n == 3 || n == 6 || n == 10);
  const auto bytes = w.Build();
  VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr) << VeldLastError();
  const uint32_t P = VELD_KEY_PREVIOUS, N = VELD_KEY_NEXT, Near = VELD_KEY_NEAREST, X = VELD_KEY_NOT_SELF;
  struct Case {
    int32_t n;
    uint32_t mode;
    int32_t want;
  } cases[] = {
      {6, P, 6},      {6, P | X, 3},  {3, P | X, 1},   {2, P, 1},      {1, P | X, 0},   // frame 1 ends the search
      {4, N, 6},      {6, N | X, 10}, {10, N | X, 0},
      {8, Near, 6},   {4, Near, 3},   {5, Near, 6},    {1, Near, 3},   {6, Near | X, 3},  // ties go earlier
      {6, 3, 6},      {7, 3, 0},      {0, P, 0},       {11, P, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VeldFindKeyframe(m, c.n, c.mode), c.want) << c.n << " mode " << c.mode;
  }
  EXPECT_EQ(VeldFindKeyframe(nullptr, 3, P), 0);
  VeldClose(m);
}

TEST_F(SeekMovies, SeekThenDecodeGivesTheStraightThroughPicture) {
  Make(false);
  VeldSeekFrame(nullptr, 5, 0);  // ignored
  // Forward far, back, forward by one, to a keyframe, past the end, to frame 0.
  const int32_t targets[] = {30, 12, 13, 14, 25, 40, 1, 99, 7, 0, 20};
  for (int32_t target : targets) {
    const int32_t want = target < 1 ? 1 : (target > kFrames ? kFrames : target);
    const int32_t before = m->CurrentFrame;
    const uint32_t decoded_before = m->FramesDecoded;
    VeldSeekFrame(m, target, 0);
    ASSERT_EQ(m->CurrentFrame, want) << target;
    if (want == before + 1) {
      EXPECT_EQ(m->FramesDecoded, decoded_before) << "one step forward decodes nothing new";
    }
    ASSERT_EQ(VeldDecodeFrame(m), 0);
    EXPECT_EQ(Picture(m), straight[want]) << "after seeking to " << target;
  }
  EXPECT_EQ(m->VideoEnabled, 1);
}

TEST_F(SeekMovies, LoadOnlyAndStartAtTarget) {
  Make(false);
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  const uint32_t decoded = m->FramesDecoded;
  VeldSeekFrame(m, 20, VELD_SEEK_FROM_TARGET | VELD_SEEK_NO_SOUND);
  EXPECT_EQ(m->CurrentFrame, 20);
  EXPECT_EQ(m->FramesDecoded, decoded);
  // From the target itself: a keyframe target decodes nothing before it.
  VeldSeekFrame(m, 17, VELD_SEEK_FROM_TARGET);
  EXPECT_EQ(m->CurrentFrame, 17);
  EXPECT_EQ(m->FramesDecoded, decoded);
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(Picture(m), straight[17]);
}

TEST_F(SeekMovies, SeekBackWithSoundPrerollsFromOneSecondEarlierWithVideoOff) {
  ASSERT_EQ(VeldInstallSoundOutput(testsupport::SinkProvider, nullptr), 1);
  Make(true);
  ASSERT_EQ(m->PlayingCount, 1u);
  for (int n = 1; n < 35; ++n) {
    ASSERT_EQ(VeldDecodeFrame(m), 0);
    VeldAdvanceFrame(m);
  }
  ASSERT_EQ(m->CurrentFrame, 35);
  const uint32_t decoded = m->FramesDecoded;
  const int32_t parity = m->PlaneSet->Current & 1;
  testsupport::g_sink_calls = {};
  // Target 20, keyframe 17, one second (10 frames) of sound from frame 10: frames 10 to 19
  // are decoded, the video only from 17 on.
  VeldSeekFrame(m, 20, 0);
  EXPECT_EQ(m->CurrentFrame, 20);
  EXPECT_EQ(m->FramesDecoded - decoded, 10u);
  EXPECT_EQ(m->VideoEnabled, 1);
  EXPECT_EQ(m->TimingBase, 0u);
  EXPECT_EQ(testsupport::g_sink_calls.switches_off, 1);
  EXPECT_EQ(testsupport::g_sink_calls.switches_on, 1);
  EXPECT_EQ(m->SoundStarted, 1);
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(Picture(m), straight[20]);
  // Four video decodes (17 to 20) leave the plane set where it was; seven more would not.
  EXPECT_EQ(m->PlaneSet->Current & 1, parity);

  // Forward within the pre-roll window, already past the keyframe: decoding goes on from
  // frame 20 with the video on.
  uint32_t before = m->FramesDecoded;
  VeldSeekFrame(m, 24, 0);
  EXPECT_EQ(m->FramesDecoded - before, 3u);  // 21, 22, 23
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(Picture(m), straight[24]);

  // Without sound pre-roll the seek starts at the keyframe.
  before = m->FramesDecoded;
  VeldSeekFrame(m, 12, VELD_SEEK_NO_SOUND);
  EXPECT_EQ(m->FramesDecoded - before, 3u);  // 9, 10, 11
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(Picture(m), straight[12]);
}

// ---- Extraction.

struct ExtractMovie : ::testing::Test {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> p1, p2, huge;
  VeldMovie* m = nullptr;

  void SetUp() override {
    veld::enc::EncRng rng(5);
    p1 = veld::SoundPacket(4000, Bits(rng, 900));
    p2 = veld::SoundPacket(4000, Bits(rng, 900));
    huge = veld::SoundPacket(1u << 30, Bits(rng, 300));  // claims far more than the track's largest
    veld::MovieSpec spec;
    spec.Tracks = {{4000, kMono16, 0}, {4001, kMono8, 1}, {4000, kMono16, 2}, {4000, 22050 | veld::kTrack16Bit, 3}};
    veld::MovieWriter w(spec);
    // Tracks 0 and 1 carry p1, nothing, p2; track 2 carries p1, p2 directly.
    w.AddFrame(std::vector<uint8_t>(8, 0), true, {p1, p1, p1, {}});
    w.AddFrame(std::vector<uint8_t>(8, 0), true, {{}, {}, p2, {}});
    w.AddFrame(std::vector<uint8_t>(8, 0), true, {p2, p2, {}, {}});
    w.AddFrame(std::vector<uint8_t>(8, 0), true, {huge, huge, {}, {}});
    bytes = w.Build();
    m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_NO_BG_READ);
    ASSERT_NE(m, nullptr) << VeldLastError();
  }
  void TearDown() override { VeldClose(m); }
};

TEST_F(ExtractMovie, OpenDescribesTheTrackAndRefusesWhatCannotBeDecoded) {
  EXPECT_EQ(VeldSoundTrackOpen(nullptr, 0), nullptr);
  EXPECT_EQ(VeldSoundTrackOpen(m, 4), nullptr);
  EXPECT_EQ(VeldSoundTrackOpen(m, 3), nullptr);  // neither coding variant
  VeldSoundTrackReader* r = VeldSoundTrackOpen(m, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->SampleRate, 22050u);
  EXPECT_EQ(r->Bits, 8u);
  EXPECT_EQ(r->Channels, 1u);
  EXPECT_EQ(r->LargestPacketOutput, 2002u);  // 4001 rounded up to 4004, halved
  EXPECT_EQ(r->Movie, m);
  EXPECT_EQ(r->TrackIndex, 1u);
  VeldSoundTrackClose(r);
  VeldSoundTrackClose(nullptr);
  EXPECT_EQ(VeldSoundTrackDecode(nullptr, bytes.data()), 0u);
}

TEST_F(ExtractMovie, EightBitFromSixteenBitPacketsAndEmptyPacketsLeaveTheDecoder) {
  VeldSoundTrackReader* r16 = VeldSoundTrackOpen(m, 0);
  VeldSoundTrackReader* r8 = VeldSoundTrackOpen(m, 1);
  VeldSoundTrackReader* direct = VeldSoundTrackOpen(m, 2);
  ASSERT_TRUE(r16 && r8 && direct);
  std::vector<int16_t> s16(2002), d16(2002);
  std::vector<uint8_t> s8(2002 + 16, 0xEE);
  auto frame = [&](int32_t n) { VeldSeekFrame(m, n, VELD_SEEK_FROM_TARGET | VELD_SEEK_NO_SOUND); };
  // Decodes the same packet as 16 and as 8 bits: each byte is the sample's high byte + 128.
  auto both = [&](uint32_t want16) {
    std::fill(s8.begin(), s8.end(), 0xEE);
    ASSERT_EQ(VeldSoundTrackDecode(r16, s16.data()), want16);
    ASSERT_EQ(VeldSoundTrackDecode(r8, s8.data()), want16 / 2);
    for (uint32_t i = 0; i < want16 / 2; ++i) {
      ASSERT_EQ(s8[i], uint8_t((uint16_t(s16[i]) >> 8) + 128)) << i;
    }
    EXPECT_EQ(s8[want16 / 2], 0xEE) << "nothing written past the count";
  };

  frame(1);
  both(4000);
  ASSERT_EQ(VeldSoundTrackDecode(direct, d16.data()), 4000u);
  EXPECT_EQ(s16, d16);
  frame(2);
  both(0);  // empty packet
  ASSERT_EQ(VeldSoundTrackDecode(direct, d16.data()), 4000u);  // p2 right after p1
  frame(3);
  both(4000);  // p2 after the empty packet: the decoder was left as it was
  EXPECT_EQ(s16, d16);

  // A packet that claims more than the track's largest yield is cut to that size.
  frame(4);
  std::vector<uint8_t> big(4000 + 64, 0xEE);
  EXPECT_EQ(VeldSoundTrackDecode(r16, big.data()), 4000u);
  EXPECT_EQ(big[4000], 0xEE);
  EXPECT_EQ(VeldSoundTrackDecode(r8, big.data()), 2002u);
  VeldSoundTrackClose(r16);
  VeldSoundTrackClose(r8);
  VeldSoundTrackClose(direct);
}

}  // namespace
