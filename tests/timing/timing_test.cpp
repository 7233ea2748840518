// The playback clock, blit skipping, pausing, dirty rectangles and statistics, on a fake
// millisecond clock (no sleeping).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sink_sound.h"
#include "veld/audio/audio_decoder.h"
#include "veld/format/movie_writer.h"
#include "veld/sound/sound_install.h"
#include "veld/sound/sound_output.h"
#include "veld/timing/changed_rects.h"
#include "veld/timing/timing.h"

namespace {

using testsupport::FillSinkOps;
using testsupport::g_sink_calls;

struct FakeClock : ::testing::Test {
  void SetUp() override {
    testsupport::UseFakeClock(50'000);
    Pass(1000);
    g_sink_calls = {};
  }
  void TearDown() override { testsupport::UseRealClock(); }
  static void Pass(uint32_t ms) { testsupport::g_fake_ms += ms; }
  static uint32_t Now() { return TOVTimerRead(); }
};

// A movie record at 25 frames per second whose first frame has just been decoded.
struct ClockMovie : FakeClock {
  VeldMovie m{};
  VeldSoundTrack track{};
  void SetUp() override {
    FakeClock::SetUp();
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    m.RateNum = m.FileRateNum = 25;
    m.RateDen = m.FileRateDen = 1;
    m.LatenessLimit = 2000 / 25;
    m.FrameCount = 100;
    m.CurrentFrame = m.DecodedFrame = 1;
    m.FramesDecoded = 1;
    m.TimingBase = Now();
    m.BaseFrame = 0;
    m.DirtyRectCount = -1;
  }
  void WithSound() {
    FillSinkOps(&track);
    m.Tracks = &track;
    m.PlayingCount = 1;
    m.SoundStarted = 1;
  }
  // What the decode of the next frame does to the clock's view of the movie.
  void NextFrame() {
    m.SkipThisBlit = 0;
    m.FramesDecoded += 1;
    m.CurrentFrame += 1;
    m.DecodedFrame = m.CurrentFrame;
  }
};

TEST_F(ClockMovie, NextFrameIsDueOneFrameTimeAfterTheLast) {
  Pass(39);
  EXPECT_EQ(VeldTooEarly(&m), 1);
  Pass(1);
  EXPECT_EQ(VeldTooEarly(&m), 0);
  NextFrame();
  EXPECT_EQ(VeldTooEarly(&m), 1);
  Pass(40);
  EXPECT_EQ(VeldTooEarly(&m), 0);
}

TEST_F(ClockMovie, RateZeroIsNeverEarly) {
  m.RateNum = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(VeldTooEarly(&m), 0);
    NextFrame();
  }
  // Before any frame is decoded nothing is early either.
  m.FramesDecoded = 0;
  m.RateNum = 25;
  EXPECT_EQ(VeldTooEarly(&m), 0);
}

TEST_F(ClockMovie, ThreeFrameTimesLateWithSoundSkipsBlitsAndDrawsEveryFourth) {
  WithSound();
  Pass(40 + 120);  // the next frame was due 120 ms ago; the limit is 80
  std::vector<int32_t> verdicts;
  for (int i = 0; i < 8; ++i) {
    verdicts.push_back(VeldBlitSkipCheck(&m, 0));
    if (verdicts.back() == VELD_BLIT_SKIP) {
      EXPECT_EQ(VeldChangedRects(0, &m), 0);
      EXPECT_EQ(VeldBlitSkipCheck(&m, 0), VELD_BLIT_SKIP);  // nothing is copied this frame
    }
    NextFrame();
    Pass(40);  // stays 120 ms behind
  }
  const std::vector<int32_t> expected = {VELD_BLIT_SKIP, VELD_BLIT_SKIP, VELD_BLIT_SKIP, VELD_BLIT_DRAW,
                                         VELD_BLIT_SKIP, VELD_BLIT_SKIP, VELD_BLIT_SKIP, VELD_BLIT_DRAW};
  EXPECT_EQ(verdicts, expected);
  EXPECT_EQ(m.BlitsSkipped, 6u);
}

TEST_F(ClockMovie, LateBlitsAreNotSkippedWithoutSoundOrWhenOnlySlightlyLate) {
  Pass(40 + 120);
  EXPECT_EQ(VeldBlitSkipCheck(&m, 0), VELD_BLIT_DRAW);  // no sound: never skipped
  WithSound();
  Pass(0);
  m.TimingBase = Now() - 40 - 60;  // 60 ms late: within the limit
  EXPECT_EQ(VeldBlitSkipCheck(&m, 0), VELD_BLIT_DRAW);
  EXPECT_EQ(m.BlitsSkipped, 0u);
}

TEST_F(ClockMovie, DrawLateNeverSkipsButReports) {
  WithSound();
  Pass(40 + 120);
  // The flag works from the copy flags and from the open flags alike.
  for (uint32_t flags : {uint32_t(VELD_OPEN_DRAW_LATE), 0u}) {
    if (!flags) m.EffectiveFlags |= VELD_OPEN_DRAW_LATE;
    m.LateCount = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(VeldBlitSkipCheck(&m, flags), VELD_BLIT_DRAW_LATE);
      NextFrame();
      Pass(40);
    }
    EXPECT_EQ(VeldBlitSkipCheck(&m, flags), VELD_BLIT_DRAW);  // the fourth in a row
  }
  EXPECT_EQ(m.BlitsSkipped, 0u);
  EXPECT_EQ(m.SkipThisBlit, 0);
}

TEST_F(ClockMovie, TenSecondPauseAddsNoLateness) {
  WithSound();
  Pass(10);
  EXPECT_EQ(VeldSetPause(&m, 1), 1);
  EXPECT_EQ(VeldSetPause(&m, 1), 1);  // twice is harmless
  EXPECT_EQ(g_sink_calls.last_hold, 1);
  Pass(10'000);
  EXPECT_EQ(VeldTooEarly(&m), 1);  // paused: never due
  EXPECT_EQ(VeldSetPause(&m, 0), 0);
  EXPECT_EQ(VeldSetPause(&m, 0), 0);
  EXPECT_EQ(g_sink_calls.last_hold, 0);
  Pass(29);
  EXPECT_EQ(VeldTooEarly(&m), 1);  // 39 ms of playing time: not yet due
  Pass(1);
  EXPECT_EQ(VeldBlitSkipCheck(&m, 0), VELD_BLIT_DRAW);
  EXPECT_EQ(VeldTooEarly(&m), 0);
  EXPECT_EQ(m.LatenessOffset, 0u);
  EXPECT_EQ(m.BlitsSkipped, 0u);
}

TEST_F(ClockMovie, LargeLatenessWithSoundIsPaidBackFrameByFrame) {
  WithSound();
  Pass(40 + 200);
  EXPECT_EQ(VeldTooEarly(&m), 0);
  EXPECT_EQ(m.Payback, 8u);  // 200 ms over 25 frames
  EXPECT_EQ(m.LatenessOffset, 192u);
  uint32_t offset = m.LatenessOffset;
  // The clock gains 8 ms per frame on the video: after four frames it has caught up by
  // more than the 48 ms the next frame is ahead.
  for (int i = 0; i < 4; ++i) {
    NextFrame();
    EXPECT_EQ(VeldTooEarly(&m), 1) << "the held-back clock makes the next frame early";
    Pass(40);
    EXPECT_EQ(VeldTooEarly(&m), 0);
    EXPECT_EQ(m.LatenessOffset, offset - 8);
    offset = m.LatenessOffset;
  }
}

TEST_F(ClockMovie, LargeLatenessWithoutSoundRestartsTheClock) {
  Pass(40 + 500);
  EXPECT_EQ(VeldTooEarly(&m), 0);
  EXPECT_EQ(m.TimingBase, Now());
  EXPECT_EQ(m.LatenessOffset, 0u);
  // The frame decoded now counts as the clock's first; the one after it is due 80 ms on.
  NextFrame();
  Pass(79);
  EXPECT_EQ(VeldTooEarly(&m), 1);
  Pass(1);
  EXPECT_EQ(VeldTooEarly(&m), 0);
}

TEST_F(ClockMovie, SlowestFramesAreKept) {
  m.DecodeEnd = 0;
  const uint32_t times[] = {30, 70, 50, 10};
  for (uint32_t i = 0; i < 4; ++i) {
    m.FrameTimer = Now();
    m.DecodedFrame = int32_t(i + 1);
    Pass(times[i]);
    VeldTooEarly(&m);
  }
  EXPECT_EQ(m.SlowestMs, 70u);
  EXPECT_EQ(m.SlowestFrame, 2u);
  EXPECT_EQ(m.SecondSlowestMs, 50u);
  EXPECT_EQ(m.SecondSlowestFrame, 3u);
}

// ---- Dirty rectangles ----

using Rects = std::vector<std::vector<int32_t>>;

// A 320x240 frame's map of changed 16x16 blocks.
struct BlockMap : ::testing::Test {
  int32_t columns = 20, rows = 15, width = 320, height = 240;
  std::vector<uint8_t> cells = std::vector<uint8_t>(20 * 15 + 16, 0);
  void Mark(int bx, int by, int w, int h) {
    for (int y = by; y < by + h; ++y)
      for (int x = bx; x < bx + w; ++x) cells[size_t(y) * columns + x] = 1;
  }
  veld::timing::BlockMapView View() const { return {cells.data(), columns, rows, width, height}; }
  // The rectangles for an output of out_w x out_h (the frame's size unless given).
  Rects Compute(bool whole_stretch = false, uint32_t copy_flags = 0, int32_t out_w = 0, int32_t out_h = 0) {
    int32_t r[veld::timing::kMostDirtyRects][4];
    const int32_t n = veld::timing::ComputeDirtyRects(View(), whole_stretch, copy_flags, out_w ? out_w : width,
                                                      out_h ? out_h : height, r);
    Rects out;
    for (int32_t i = 0; i < n; ++i) out.push_back({r[i][0], r[i][1], r[i][2], r[i][3]});
    return out;
  }
};

TEST_F(BlockMap, TwoDistantSquaresGiveTwoRectanglesOrOneBoxWhenStretchedWhole) {
  Mark(16, 11, 2, 2);
  Mark(1, 1, 2, 2);
  EXPECT_EQ(Compute(), (Rects{{16, 16, 32, 32}, {256, 176, 32, 32}}));
  // An integer vertical stretch keeps the single bounding box.
  EXPECT_EQ(Compute(true), (Rects{{16, 16, 272, 192}}));
}

TEST_F(BlockMap, NothingChangedGivesNoRectangles) { EXPECT_TRUE(Compute().empty()); }

TEST_F(BlockMap, AtMostEightRectanglesOrderedAndCoveringEveryChange) {
  for (int y = 0; y < 15; y += 3)
    for (int x = 0; x < 20; x += 3) Mark(x, y, 1, 1);
  const Rects rects = Compute();
  EXPECT_EQ(rects.size(), 8u);
  for (int by = 0; by < 15; ++by)
    for (int bx = 0; bx < 20; ++bx) {
      if (!cells[size_t(by) * 20 + bx]) continue;
      bool covered = false;
      for (const auto& r : rects)
        covered |= bx * 16 >= r[0] && bx * 16 < r[0] + r[2] && by * 16 >= r[1] && by * 16 < r[1] + r[3];
      EXPECT_TRUE(covered) << bx << "," << by;
    }
  for (size_t i = 1; i < rects.size(); ++i)
    EXPECT_TRUE(rects[i - 1][1] < rects[i][1] || (rects[i - 1][1] == rects[i][1] && rects[i - 1][0] < rects[i][0]));
}

TEST_F(BlockMap, DoubledOutputDoublesCoordinatesAndClipsAtTheFrameEdge) {
  // A 200x150 file shown with display option 4: the bottom-right block is cut by the edge.
  columns = 13;
  rows = 10;
  width = 200;
  height = 150;
  cells[size_t(9) * 13 + 12] = 1;
  EXPECT_EQ(Compute(false, 4u << 28, 400, 300), (Rects{{384, 288, 16, 12}}));
}

// The movie-level call: computed once per decoded frame, none for a fractional stretch or a
// skipped blit.
TEST_F(BlockMap, ChangedRectsAreKeptForTheFrameInTheMovie) {
  Mark(1, 1, 2, 2);
  VeldMovie m{};
  m.FileWidth = m.OutWidth = 320;
  m.FileHeight = m.OutHeight = 240;
  m.BlockColumns = 20;
  m.BlockMap = cells.data();
  m.DirtyRectCount = -1;
  EXPECT_EQ(VeldChangedRects(VELD_BLIT_STRETCH_FRACTION, &m), 0);
  ASSERT_EQ(VeldChangedRects(0, &m), 1);
  EXPECT_EQ((std::vector<int32_t>{m.DirtyRects[0][0], m.DirtyRects[0][1], m.DirtyRects[0][2], m.DirtyRects[0][3]}),
            (std::vector<int32_t>{16, 16, 32, 32}));
  cells.assign(cells.size(), 0);
  EXPECT_EQ(VeldChangedRects(0, &m), 1);  // kept until the next decode
  m.DirtyRectCount = -1;
  m.SkipThisBlit = 1;
  EXPECT_EQ(VeldChangedRects(0, &m), 0);
}

// ---- The frame cycle on a movie with a sound track ----

struct PlayingMovie : FakeClock {
  std::vector<uint8_t> bytes;
  VeldMovie* m = nullptr;
  void SetUp() override {
    // Needs the sound decoder; without it no track opens.
    if (VeldAudioDecoder* d = CreateAudioDecoder(22050, 1, 0)) {
      FreeAudioDecoder(d);
    } else {
      GTEST_SKIP() << "no sound decoder";
    }
    FakeClock::SetUp();
    veld::sound::ResetSoundOutputForTests();
    ASSERT_EQ(VeldInstallSoundOutput(testsupport::SinkProvider, nullptr), 1);
    veld::MovieSpec spec;
    spec.Width = 32;
    spec.Height = 32;
    spec.RateNum = 25;
    spec.Tracks.push_back({1024, 22050u | veld::kTrackFft | veld::kTrack16Bit, 0});
    veld::MovieWriter w(spec);
    std::vector<uint8_t> bits(64);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 37 + 11);
    for (int i = 0; i < 40; ++i)
      w.AddFrame(std::vector<uint8_t>(16, 0), true, {veld::SoundPacket(1000, bits)});
    bytes = w.Build();
    m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY);
    ASSERT_NE(m, nullptr) << VeldLastError();
    ASSERT_EQ(m->PlayingCount, 1u);
  }
  void TearDown() override {
    VeldClose(m);
    veld::sound::ResetSoundOutputForTests();
    FakeClock::TearDown();
  }
  uint32_t Fill() const { return std::atomic_ref<uint32_t>(m->Tracks[0].Fill).load(); }
};

TEST_F(PlayingMovie, DecodeFillsTheRingAndFrameOneStatsUseOneFrame) {
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(Fill(), 1000u);
  EXPECT_EQ(VeldDecodeFrame(m), 0);  // the same frame again: nothing happens
  EXPECT_EQ(Fill(), 1000u);
  EXPECT_EQ(m->FramesDecoded, 1u);
  EXPECT_EQ(m->DecodedFrame, 1);
  Pass(5);
  VeldRecentStats s{};
  VeldFillRecentStats(0, m, &s);
  EXPECT_EQ(s.Frames, 1u);
  EXPECT_EQ(s.FrameNumber, 1u);
  EXPECT_EQ(s.Millis, 40u);  // one frame time before the first decode
  EXPECT_EQ(s.DataRate, (m->FrameIndex[1] - m->FrameIndex[0]) * 25u);
  EXPECT_EQ(m->BlitMs, 5u);
  VeldAdvanceFrame(m);
  EXPECT_EQ(m->CurrentFrame, 2);
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  // The ring keeps only its newest 1024 bytes.
  EXPECT_EQ(Fill(), 1024u);
  VeldPlaybackStats p{};
  VeldFillPlaybackStats(&p, m);
  EXPECT_EQ(p.FramesDecoded, 2u);
  EXPECT_EQ(p.FrameCount, 40u);
  EXPECT_EQ(p.Width, 32u);
  EXPECT_EQ(p.PeakSpanFrame, m->PeakSpanFrame + 1);
  EXPECT_EQ(p.SkippedFrames, 0u);
  VeldFillPlaybackStats(nullptr, m);
  VeldFillPlaybackStats(&p, nullptr);
}

TEST_F(PlayingMovie, UnderrunRestartsSoundAndClock) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VeldDecodeFrame(m), 0);
    Pass(40);
    VeldAdvanceFrame(m);
  }
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  ASSERT_NE(m->TimingBase, 0u);
  std::atomic_ref<int32_t>(m->Tracks[0].Underrun).store(1);
  VeldAdvanceFrame(m);
  EXPECT_EQ(m->Underruns, 1u);
  EXPECT_EQ(m->Tracks[0].Underrun, 0);
  EXPECT_EQ(g_sink_calls.switches_off, 1);
  EXPECT_EQ(g_sink_calls.switches_on, 1);
  EXPECT_EQ(m->TimingBase, 0u);
  // The emptied ring was topped up with silence to its prebuffer amount.
  EXPECT_EQ(Fill(), m->Tracks[0].PrebufferAmount);
  // An underrun in the last three quarters of a second does not count.
  while (m->CurrentFrame <= m->Tracks[0].LastSyncFrame) VeldAdvanceFrame(m);
  std::atomic_ref<int32_t>(m->Tracks[0].Underrun).store(1);
  VeldAdvanceFrame(m);
  EXPECT_EQ(m->Underruns, 1u);
}

TEST_F(PlayingMovie, LoopRestartResynchronisesSoundAndClock) {
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  Pass(40);
  VeldAdvanceFrame(m);
  ASSERT_NE(m->TimingBase, 0u);
  m->RestartFlag = 1;  // set when frame 1 is loaded five minutes after the last restart
  const uint32_t before = m->TimingBase;
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(m->RestartFlag, 0);
  EXPECT_EQ(g_sink_calls.switches_off, 1);
  EXPECT_EQ(g_sink_calls.switches_on, 1);
  EXPECT_EQ(m->TimingBase, TOVTimerRead());  // set again at the end of the decode
  EXPECT_NE(m->TimingBase, before);
  EXPECT_EQ(m->BaseFrame, m->FramesDecoded - 1);
}

TEST_F(PlayingMovie, SoundMustStartBeforeTheClockRuns) {
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(VeldEnableSound(m, 0), 0);
  EXPECT_EQ(m->SoundStarted, 0);
  Pass(500);
  EXPECT_EQ(VeldTooEarly(m), 1);  // sound not started: the clock waits
  EXPECT_EQ(VeldEnableSound(m, 1), 1);
  EXPECT_EQ(m->SoundStarted, 1);
  EXPECT_EQ(m->TimingBase, 0u);
  EXPECT_EQ(VeldTooEarly(m), 1);  // the clock starts now
  Pass(40);
  EXPECT_EQ(VeldTooEarly(m), 0);
}

}  // namespace
