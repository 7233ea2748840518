// When the sound starts against the pictures. A movie whose track was packed with the
// usual lead brings enough sound with its first frame for either sound system to start its
// device at once, so the sound heard when frame N shows is frame N's; packed without a
// lead, the device waits for half a second or more of sound and the sound trails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "output/audio_track_encoder.h"
#include "platform/audio_sdl.h"
#include "tests/support/fake_clock.h"
#include "veld/audio/audio_decoder.h"
#include "veld/format/movie_writer.h"
#include "veld/sound/sound_drivers.h"
#include "veld/sound/sound_install.h"
#include "veld/timing/timing.h"

namespace {

constexpr uint32_t kRate = 22050, kFps = 30, kFrames = 90;

// Three seconds of a tone at 30 frames a second, the sound packed with `lead_ms`.
std::vector<uint8_t> ToneMovie(uint32_t lead_ms) {
  veld::output::WaveSound sound;
  sound.sample_rate = kRate;
  sound.channels = 1;
  for (uint32_t i = 0; i < kRate * kFrames / kFps; ++i)
    sound.samples.push_back(static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440.0 * i / kRate)));
  veld::output::EncodedAudioTrack track;
  if (!veld::output::EncodeAudioTrack(sound, 20, true, kFps, 1, track, lead_ms)) return {};
  veld::MovieSpec spec;
  spec.Width = 16;
  spec.Height = 16;
  spec.RateNum = kFps;
  spec.Tracks.push_back({track.largest_packet_bytes, track.descriptor, 0});
  veld::MovieWriter w(spec);
  for (uint32_t i = 0; i < kFrames; ++i)
    w.AddFrame(std::vector<uint8_t>(16, 0), true, {i < track.packets.size() ? track.packets[i] : std::vector<uint8_t>{}});
  return w.Build();
}

struct Lag {
  int32_t start_ms = -1;  // when the device started, from the moment frame 1 showed
  int32_t lag_ms[3] = {};  // frame time minus sound played, when frames 1, 30 and 60 show
};

bool Playing(VeldSoundProvider p, const VeldSoundTrack* t) {
  return p == VeldQueuedSoundProvider ? veld::sound::QueuedTrackState(t).playing != 0
                                      : veld::sound::LoopingTrackState(t).playing != 0;
}

// Plays the movie through the player's loop (decode, show, advance, wait) on a simulated
// device and fake clock, 1 ms at a time.
Lag Measure(VeldSoundProvider provider, uint32_t lead_ms) {
  Lag lag;
  const std::vector<uint8_t> bytes = ToneMovie(lead_ms);
  testsupport::UseFakeClock(1000);
  veld::platform::AudioSimulate(true);
  veld::sound::ResetSoundOutputForTests();
  EXPECT_EQ(VeldInstallSoundOutput(provider, nullptr), 1);
  VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY | VELD_OPEN_NO_BG_READ);
  EXPECT_NE(m, nullptr) << VeldLastError();
  if (m && m->PlayingCount == 1) {
    const VeldSoundTrack* t = &m->Tracks[0];
    uint64_t first_shown = 0, started = 0;
    auto check = [&] {
      if (!started && Playing(provider, t)) started = testsupport::g_fake_ms;
    };
    for (uint32_t frame = 1; frame <= 60; ++frame) {
      EXPECT_EQ(VeldDecodeFrame(m), 0);
      check();
      if (frame == 1) first_shown = testsupport::g_fake_ms;
      const int32_t frame_ms = static_cast<int32_t>((frame - 1) * 1000 / kFps);
      const int32_t played = started ? static_cast<int32_t>(testsupport::g_fake_ms - started) : 0;
      const int slot = frame == 1 ? 0 : frame == 30 ? 1 : frame == 60 ? 2 : -1;
      if (slot >= 0) lag.lag_ms[slot] = frame_ms - played;
      VeldAdvanceFrame(m);
      for (int guard = 0; VeldTooEarly(m) && guard < 2000; ++guard) {
        ++testsupport::g_fake_ms;
        veld::platform::AudioSimulateAdvance(1);
        check();
      }
    }
    EXPECT_EQ(m->Underruns, 0u);
    if (started) lag.start_ms = static_cast<int32_t>(started - first_shown);
  }
  VeldClose(m);
  veld::sound::ResetSoundOutputForTests();
  veld::platform::AudioSimulate(false);
  testsupport::UseRealClock();
  return lag;
}

TEST(SoundLead, SoundStartsWithTheFirstFrame) {
  if (VeldAudioDecoder* d = CreateAudioDecoder(kRate, 1, 1)) {
    FreeAudioDecoder(d);
  } else {
    GTEST_SKIP() << "no sound decoder";
  }
  for (VeldSoundProvider p : {VeldQueuedSoundProvider, VeldLoopingSoundProvider}) {
    const char* name = p == VeldQueuedSoundProvider ? "queued" : "looping";
    const Lag with = Measure(p, veld::output::kSoundLeadMs);
    const Lag without = Measure(p, 0);
    for (const Lag* l : {&with, &without})
      std::printf("%s system, lead %s: device started %d ms after frame 1; sound behind the pictures by "
                  "%d / %d / %d ms at frames 1 / 30 / 60\n",
                  name, l == &with ? "750 ms" : "none", l->start_ms, l->lag_ms[0], l->lag_ms[1], l->lag_ms[2]);
    SCOPED_TRACE(name);
    // With the lead the device starts as frame 1 shows and the sound stays with the pictures.
    EXPECT_EQ(with.start_ms, 0);
    for (int32_t l : with.lag_ms) EXPECT_LE(std::abs(l), 5);
    // Without it the sound trails by about the device's start-up fill.
    EXPECT_GE(without.start_ms, 400);
    EXPECT_GE(without.lag_ms[1], 400);
  }
}

}  // namespace
