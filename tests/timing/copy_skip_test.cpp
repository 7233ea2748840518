// A late frame's copy is skipped (nothing written, 1 reported) while sound plays, and drawn
// and reported late with the draw-late flag.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/sink_sound.h"
#include "veld/audio/audio_decoder.h"
#include "veld/convert/veld_convert.h"
#include "veld/format/movie_writer.h"
#include "veld/sound/sound_install.h"
#include "veld/timing/timing.h"

namespace {

TEST(CopySkip, LateFramesWithSoundAreSkippedUnlessDrawLate) {
  // Without the sound decoder no track would open, so the test probes for it first, before
  // touching the clock or the sound output that its last lines restore.
  if (VeldAudioDecoder* d = CreateAudioDecoder(22050, 1, 0)) {
    FreeAudioDecoder(d);
  } else {
    GTEST_SKIP() << "no sound decoder";
  }
  testsupport::UseFakeClock(1000);
  veld::sound::ResetSoundOutputForTests();
  ASSERT_EQ(VeldInstallSoundOutput(testsupport::SinkProvider, nullptr), 1);
  veld::MovieSpec spec;
  spec.Width = 16;
  spec.Height = 16;
  spec.RateNum = 25;
  spec.Tracks.push_back({1024, 22050u | veld::kTrackFft | veld::kTrack16Bit, 0});
  veld::MovieWriter w(spec);
  for (int i = 0; i < 10; ++i) w.AddFrame(std::vector<uint8_t>(16, 0), true, {});
  const std::vector<uint8_t> bytes = w.Build();
  VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->PlayingCount, 1u);
  std::vector<uint32_t> pixels(16 * 16);
  auto copy = [&](uint32_t flags) {
    // The marker is rewritten before each copy, so the first pixel tells whether this call drew
    // anything.
    std::fill(pixels.begin(), pixels.end(), 0xDEADBEEFu);
    return VeldConvertWholeFrame(m, flags | VELD_COPY_WHOLE | 3u, pixels.data(), 16 * 4, 16, 0, 0);  // whole frame, 32-bit
  };
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  EXPECT_EQ(copy(0), 0);  // on time: drawn
  EXPECT_NE(pixels[0], 0xDEADBEEFu);
  // At 25 frames per second a frame lasts 40 ms, so the next was due after 40 and is now 120 ms
  // late.
  testsupport::g_fake_ms += 40 + 120;  // three frame times late
  EXPECT_EQ(copy(0), 1);
  EXPECT_EQ(pixels[0], 0xDEADBEEFu);
  EXPECT_EQ(m->BlitsSkipped, 1u);
  // A skipped copy also leaves no changed rectangles to show.
  EXPECT_EQ(VeldChangedRects(0, m), 0);
  VeldAdvanceFrame(m);
  ASSERT_EQ(VeldDecodeFrame(m), 0);
  // Now 200 ms have passed since the first decode and the third frame was due at 80, so the
  // lateness is again 120 ms.
  testsupport::g_fake_ms += 40;
  EXPECT_EQ(copy(VELD_OPEN_DRAW_LATE), 1);  // drawn, reported late
  EXPECT_NE(pixels[0], 0xDEADBEEFu);
  EXPECT_EQ(m->BlitsSkipped, 1u);
  VeldClose(m);
  veld::sound::ResetSoundOutputForTests();
  testsupport::UseRealClock();
}

}  // namespace
