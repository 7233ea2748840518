// A movie with a sound track played through each sound system on a simulated device and a
// fake clock: the frame cycle keeps the device fed without underruns, and a stall is
// reported as one underrun and recovered.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/audio_sdl.h"
#include "tests/support/fake_clock.h"
#include "veld/audio/audio_decoder.h"
#include "veld/format/movie_writer.h"
#include "veld/sound/sound_drivers.h"
#include "veld/sound/sound_install.h"
#include "veld/timing/timing.h"

namespace {

void Pass(uint32_t ms) {
  testsupport::g_fake_ms += ms;
  veld::platform::AudioSimulateAdvance(ms);
}

// 22050 Hz mono 16-bit at 25 frames a second: 1764 bytes a frame; the first packet carries
// three quarters of a second ahead, as the sound leads the pictures by that much.
std::vector<uint8_t> SoundMovie(uint32_t frames) {
  veld::MovieSpec spec;
  spec.Width = 16;
  spec.Height = 16;
  spec.RateNum = 25;
  const uint32_t first = 1764 + 33076;
  spec.Tracks.push_back({first, 22050u | veld::kTrackFft | veld::kTrack16Bit, 0});
  veld::MovieWriter w(spec);
  std::vector<uint8_t> bits(256);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 73 + 5);
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t yield = i == 0 ? first : (i + 19 < frames ? 1764 : 0);
    std::vector<std::vector<uint8_t>> packets;
    packets.push_back(yield ? veld::SoundPacket(yield, bits) : std::vector<uint8_t>{});
    w.AddFrame(std::vector<uint8_t>(16, 0), true, packets);
  }
  return w.Build();
}

struct SystemPlayback : ::testing::TestWithParam<VeldSoundProvider> {
  std::vector<uint8_t> bytes;
  VeldMovie* m = nullptr;
  void SetUp() override {
    // Needs the sound decoder; without it no track opens.
    if (VeldAudioDecoder* d = CreateAudioDecoder(22050, 1, 0)) {
      FreeAudioDecoder(d);
    } else {
      GTEST_SKIP() << "no sound decoder";
    }
    testsupport::UseFakeClock(1000);
    veld::platform::AudioSimulate(true);
    veld::sound::ResetSoundOutputForTests();
    ASSERT_EQ(VeldInstallSoundOutput(GetParam(), nullptr), 1);
    bytes = SoundMovie(200);
    m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY | VELD_OPEN_NO_BG_READ);
    ASSERT_NE(m, nullptr) << VeldLastError();
    ASSERT_EQ(m->PlayingCount, 1u);
  }
  void TearDown() override {
    VeldClose(m);
    veld::sound::ResetSoundOutputForTests();
    veld::platform::AudioSimulate(false);
    testsupport::UseRealClock();
  }
  // One turn of the playback loop: decode, advance, wait until the next frame is due.
  void PlayFrame() {
    ASSERT_EQ(VeldDecodeFrame(m), 0);
    VeldAdvanceFrame(m);
    for (int guard = 0; VeldTooEarly(m) && guard < 1000; ++guard) Pass(4);
  }
};

TEST_P(SystemPlayback, KeepsTheDeviceFedAndRecoversFromAStall) {
  for (int i = 0; i < 100; ++i) PlayFrame();
  EXPECT_EQ(m->Underruns, 0u);
  const VeldSoundTrack* t = &m->Tracks[0];
  EXPECT_TRUE(GetParam() == VeldQueuedSoundProvider ? veld::sound::QueuedTrackState(t).playing
                                                    : veld::sound::LoopingTrackState(t).playing);
  // Four seconds in, the device has been playing for most of them.
  const uint32_t elapsed = TOVTimerRead() - m->PlaybackStart;
  EXPECT_GE(elapsed, 3900u);
  EXPECT_LE(elapsed, 4100u);
  // A stall of a second (no decoding, no feeding) empties the device.
  Pass(1000);
  for (int i = 0; i < 3; ++i) PlayFrame();
  EXPECT_EQ(m->Underruns, 1u);
  EXPECT_EQ(m->SoundStarted, 1);
  for (int i = 0; i < 40; ++i) PlayFrame();
  EXPECT_EQ(m->Underruns, 1u);
}

INSTANTIATE_TEST_SUITE_P(Systems, SystemPlayback,
                         ::testing::Values(VeldQueuedSoundProvider, VeldLoopingSoundProvider),
                         [](const auto& info) { return info.index == 0 ? std::string("Queued") : std::string("Looping"); });

}  // namespace
