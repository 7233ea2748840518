// The two sound systems against simulated devices and a fake millisecond clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/audio_sdl.h"
#include "tests/support/fake_clock.h"
#include "veld/sound/sound_drivers.h"
#include "veld/sound/sound_feed.h"
#include "veld/sound/sound_install.h"

namespace {

struct SimulatedSound : ::testing::Test {
  VeldSoundTrack track{};
  void SetUp() override {
    testsupport::UseFakeClock(1000);
    veld::platform::AudioSimulate(true);
  }
  void TearDown() override {
    if (track.Shutdown) track.Shutdown(&track);
    veld::platform::AudioSimulate(false);
    testsupport::UseRealClock();
  }
  // Time passes for the clock and for every simulated device.
  static void Pass(uint32_t ms) {
    testsupport::g_fake_ms += ms;
    veld::platform::AudioSimulateAdvance(ms);
  }
  // Offers and fills one region with `byte`; returns the bytes submitted (0 if none offered).
  uint32_t WriteOne(uint8_t byte, uint32_t limit = ~0u) {
    if (track.CanAccept(&track) != 1) return 0;
    uint8_t* region = nullptr;
    uint32_t size = 0;
    if (!track.NextRegion(&track, &region, &size)) return 0;
    if (size > limit) size = limit;
    std::memset(region, byte, size);
    track.Submit(&track, size);
    return size;
  }
  bool Underrun() {
    return std::atomic_ref<int32_t>(track.Underrun).exchange(0) != 0;
  }
};

// ---- Queued system ----

using QueuedSound = SimulatedSound;

TEST_F(QueuedSound, BufferSizesAndStartThreshold) {
  // 22050 Hz 16-bit mono: 44100 bytes/s; 1/16 s = 2756.25 -> 2784; 1/2 s -> 22080.
  ASSERT_TRUE(veld::sound::QueuedTrackOpen(&track, 22050, 16, 1, 10 * 44100));
  auto s = veld::sound::QueuedTrackState(&track);
  EXPECT_EQ(s.transfer, 2784u);
  EXPECT_EQ(s.start_threshold, 22080u);
  EXPECT_EQ(track.MinTransfer, 2784u);
  EXPECT_EQ(s.done_count, 16u);
  // Seven transfers (19488 bytes) are below the threshold: nothing plays yet.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(WriteOne(1), 2784u);
  s = veld::sound::QueuedTrackState(&track);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.queued, 7u * 2784);
  Pass(500);
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).done_count, 16u);
  // The eighth reaches it: all eight go to the device, in order.
  ASSERT_EQ(WriteOne(1), 2784u);
  s = veld::sound::QueuedTrackState(&track);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.done_count, 8u);
  // Each transfer lasts 1392 samples (63.1 ms): after 130 ms two are done again.
  Pass(130);
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).done_count, 10u);
  // Buffers are offered cyclically after the last written one.
  EXPECT_EQ(track.CanAccept(&track), 1);
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).offered, 8);
  EXPECT_FALSE(Underrun());
}

TEST_F(QueuedSound, ShortMovieStartsWithItsWholeSound) {
  // A quarter-second movie: the threshold is its whole sound, so it still starts.
  ASSERT_TRUE(veld::sound::QueuedTrackOpen(&track, 22050, 16, 1, 11025));
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).start_threshold, 11025u);
  for (int i = 0; i < 3; ++i) WriteOne(1);
  EXPECT_FALSE(veld::sound::QueuedTrackState(&track).playing);
  EXPECT_EQ(WriteOne(1, 11025 - 3 * 2784), 11025u - 3 * 2784);
  EXPECT_TRUE(veld::sound::QueuedTrackState(&track).playing);
  // The short last transfer plays for its own length only.
  Pass(260);
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).done_count, 16u);
}

TEST_F(QueuedSound, RunningDryFlagsOneUnderrunAndWaitsForHalfASecondAgain) {
  ASSERT_TRUE(veld::sound::QueuedTrackOpen(&track, 22050, 16, 1, 100 * 44100));
  for (int i = 0; i < 8; ++i) WriteOne(1);
  ASSERT_TRUE(veld::sound::QueuedTrackState(&track).playing);
  Pass(1000);  // a stalled read: every buffer plays out
  EXPECT_EQ(track.CanAccept(&track), 1);
  EXPECT_TRUE(Underrun());
  auto s = veld::sound::QueuedTrackState(&track);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.queued, 0u);
  EXPECT_EQ(s.offered, 0);
  EXPECT_EQ(track.CanAccept(&track), 1);
  EXPECT_FALSE(Underrun());  // flagged once
  for (int i = 0; i < 7; ++i) WriteOne(2);
  EXPECT_FALSE(veld::sound::QueuedTrackState(&track).playing);
  WriteOne(2);
  EXPECT_TRUE(veld::sound::QueuedTrackState(&track).playing);
}

TEST_F(QueuedSound, PauseOffAndOn) {
  ASSERT_TRUE(veld::sound::QueuedTrackOpen(&track, 8000, 8, 1, 100 * 8000));
  auto s = veld::sound::QueuedTrackState(&track);
  EXPECT_EQ(s.transfer, 512u);  // 500 -> 512
  EXPECT_EQ(track.MinTransfer, 1024u);  // ring bytes: two per 8-bit output byte
  for (int i = 0; i < 8; ++i) WriteOne(1);
  ASSERT_TRUE(veld::sound::QueuedTrackState(&track).playing);
  EXPECT_EQ(track.Hold(&track, 1), 1);
  EXPECT_EQ(track.CanAccept(&track), 0);
  Pass(2000);  // nothing plays while paused
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).done_count, 8u);
  EXPECT_EQ(track.Hold(&track, 0), 0);
  Pass(70);
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).done_count, 9u);
  EXPECT_EQ(track.SwitchOutput(&track, 0), 0);
  EXPECT_EQ(track.CanAccept(&track), 0);
  EXPECT_EQ(track.SwitchOutput(&track, 1), 1);
  s = veld::sound::QueuedTrackState(&track);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.done_count, 16u);
  EXPECT_EQ(track.CanAccept(&track), 1);
}

// ---- Looping system ----

using LoopingSound = SimulatedSound;

// Fills the initial amount; returns once the buffer plays.
void FillInitial(SimulatedSound& t) {
  for (int guard = 0; guard < 64 && !veld::sound::LoopingTrackState(&t.track).playing; ++guard)
    ASSERT_GT(t.WriteOne(1), 0u);
  ASSERT_TRUE(veld::sound::LoopingTrackState(&t.track).playing);
}

TEST_F(LoopingSound, SizesAndInitialAmount) {
  // 22050 Hz 16-bit mono: 0.6 s = 26460 -> 26624; 50 ms = 2205 -> 2304; 90 % = 23961.
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 22050, 16, 1, 10 * 44100));
  auto s = veld::sound::LoopingTrackState(&track);
  EXPECT_EQ(s.buffer_size, 26624u);
  EXPECT_EQ(s.chunk, 2304u);
  EXPECT_EQ(s.mark90, 23961u);
  EXPECT_EQ(s.service_limit, 540u);
  EXPECT_EQ(s.initial, 26624u);
  EXPECT_EQ(track.MinTransfer, 2304u);
  EXPECT_EQ(veld::sound::LoopingOpenTracks(), 1);
  // Not yet playing: the whole initial amount is offered, then playing starts.
  EXPECT_EQ(WriteOne(1, 10000), 10000u);
  EXPECT_FALSE(veld::sound::LoopingTrackState(&track).playing);
  EXPECT_EQ(WriteOne(1), 16624u);
  s = veld::sound::LoopingTrackState(&track);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.write_pos, 0u);
  // Full buffer: no room until the device plays.
  EXPECT_EQ(track.CanAccept(&track), 0);
  Pass(100);  // 4410 bytes played; room 4410 - 1024 = 3386 >= a chunk
  EXPECT_EQ(track.CanAccept(&track), 1);
  EXPECT_EQ(veld::sound::LoopingTrackState(&track).to_write, 3384u);
  EXPECT_FALSE(Underrun());
}

TEST_F(LoopingSound, ShortMovieInitialAmountIsItsWholeSound) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 22050, 16, 1, 8000));
  EXPECT_EQ(veld::sound::LoopingTrackState(&track).initial, 8000u);
  EXPECT_EQ(WriteOne(1), 8000u);
  EXPECT_TRUE(veld::sound::LoopingTrackState(&track).playing);
}

TEST_F(LoopingSound, CursorsAreReadAtMostEvery12ms) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 22050, 16, 1, 10 * 44100));
  FillInitial(*this);
  Pass(100);
  ASSERT_EQ(track.CanAccept(&track), 1);
  const uint32_t grant = veld::sound::LoopingTrackState(&track).to_write;
  ASSERT_EQ(WriteOne(1), grant);
  veld::platform::AudioSimulateAdvance(100);  // the device plays on, the clock stands
  EXPECT_EQ(track.CanAccept(&track), 0);  // no outstanding grant, no new reading yet
  Pass(12);
  EXPECT_EQ(track.CanAccept(&track), 1);
}

TEST_F(LoopingSound, RunningPast90PercentIsAnUnderrunWithSilence) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 22050, 16, 1, 10 * 44100));
  FillInitial(*this);
  Pass(300);
  ASSERT_EQ(track.CanAccept(&track), 1);  // 300 ms of room, below the mark
  EXPECT_FALSE(Underrun());
  Pass(280);  // 580 ms played without feeding: past 90 %
  EXPECT_EQ(track.CanAccept(&track), 1);
  EXPECT_TRUE(Underrun());
  auto s = veld::sound::LoopingTrackState(&track);
  // Writing goes on two chunks after the device's write cursor (10 ms past the play cursor).
  const uint32_t played = 580 * 22050 / 1000 * 2;
  const uint32_t device_write = (played + 220 * 2) % s.buffer_size;
  EXPECT_EQ(s.write_pos, (device_write + 2 * s.chunk) % s.buffer_size);
  EXPECT_LT(s.to_write, s.mark90);
  EXPECT_GT(s.to_write, 0u);
}

TEST_F(LoopingSound, NoServiceFor540msIsAnUnderrun) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 22050, 16, 1, 10 * 44100));
  FillInitial(*this);
  Pass(100);
  ASSERT_EQ(track.CanAccept(&track), 1);
  WriteOne(1);
  Pass(539);
  track.CanAccept(&track);
  EXPECT_FALSE(Underrun());
  WriteOne(1);
  Pass(540);
  track.CanAccept(&track);
  EXPECT_TRUE(Underrun());
}

TEST_F(LoopingSound, PauseIsNotMissedService) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 22050, 16, 1, 10 * 44100));
  FillInitial(*this);
  Pass(100);
  ASSERT_EQ(track.CanAccept(&track), 1);
  WriteOne(1);
  EXPECT_EQ(track.Hold(&track, 1), 1);
  EXPECT_EQ(track.CanAccept(&track), 0);
  Pass(10000);
  EXPECT_EQ(track.Hold(&track, 0), 0);
  Pass(20);
  track.CanAccept(&track);
  EXPECT_FALSE(Underrun());
}

TEST_F(LoopingSound, SwitchingOffAndOnStartsAfresh) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 11025, 8, 1, 10 * 11025));
  auto s = veld::sound::LoopingTrackState(&track);
  EXPECT_EQ(s.buffer_size, 7168u);  // 6615 -> 7168
  EXPECT_EQ(s.chunk, 768u);         // 551 -> 768
  EXPECT_EQ(track.MinTransfer, 1536u);
  FillInitial(*this);
  EXPECT_EQ(track.SwitchOutput(&track, 0), 0);
  EXPECT_EQ(track.CanAccept(&track), 0);
  EXPECT_EQ(track.SwitchOutput(&track, 1), 1);
  s = veld::sound::LoopingTrackState(&track);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.write_pos, 0u);
  EXPECT_EQ(s.to_write, s.initial);
}

// ---- Installing ----

TEST(SoundInstall, MissingDeviceAndRefusedSwitch) {
  veld::sound::ResetSoundOutputForTests();
  EXPECT_EQ(VeldInstallSoundOutput(nullptr, nullptr), 0);
  veld::platform::AudioSimulate(true, /*fail_opens=*/true);
  EXPECT_EQ(VeldInstallSoundOutput(VeldLoopingSoundProvider, nullptr), 0);
  EXPECT_EQ(veld::sound::InstalledTrackOpen(), nullptr);
  veld::platform::AudioSimulate(true);
  EXPECT_EQ(VeldInstallSoundOutput(VeldLoopingSoundProvider, nullptr), 1);
  // Before any track is opened the system may be replaced...
  EXPECT_EQ(VeldInstallSoundOutput(VeldQueuedSoundProvider, nullptr), 1);
  EXPECT_EQ(VeldInstallSoundOutput(VeldLoopingSoundProvider, nullptr), 1);
  // ...afterwards only the installed one is accepted again.
  veld::sound::CountTrackOpened();
  EXPECT_EQ(VeldInstallSoundOutput(VeldQueuedSoundProvider, nullptr), 0);
  EXPECT_EQ(VeldInstallSoundOutput(VeldLoopingSoundProvider, nullptr), 1);
  veld::platform::AudioSimulate(false);
  veld::sound::ResetSoundOutputForTests();
}

// ---- Feeding from the ring ----

struct RingTrack : SimulatedSound {
  std::vector<uint8_t> ring;
  void Attach(uint32_t size) {
    ring.assign(size, 0);
    track.RingSize = size;
    track.RingStart = ring.data();
    track.RingEnd = ring.data() + size;
    track.ReadPos = track.WritePos = ring.data();
    track.Fill = 0;
  }
};

TEST_F(RingTrack, EightBitOutputTakesTheHighBytePlus128) {
  ASSERT_TRUE(veld::sound::QueuedTrackOpen(&track, 8000, 8, 1, 8000));  // threshold 4000
  track.EightBit = 1;
  Attach(16384);
  std::vector<uint8_t> pcm(8000 * 2);
  for (size_t i = 0; i < pcm.size() / 2; ++i) {
    const int16_t v = int16_t((int(i) % 256 - 128) * 256 + 7);
    std::memcpy(&pcm[i * 2], &v, 2);
  }
  veld::sound::RingAppend(&track, pcm.data(), 8000);
  veld::sound::FeedTrack(&track, false);
  // Whole transfers only: 512 output bytes take 1024 ring bytes; 8000 ring bytes -> 7
  // transfers (the eighth would leave nothing above the minimum).
  auto s = veld::sound::QueuedTrackState(&track);
  EXPECT_EQ(s.queued, 7u * 512);
  EXPECT_EQ(veld::sound::RingFill(&track), 8000u - 7 * 1024);
  // In the last stretch every byte goes.
  veld::sound::FeedTrack(&track, true);
  EXPECT_EQ(veld::sound::RingFill(&track), 0u);
  EXPECT_EQ(veld::sound::QueuedTrackState(&track).queued, 4000u);
  EXPECT_TRUE(veld::sound::QueuedTrackState(&track).playing);
}

TEST_F(RingTrack, EightBitBytes) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 8000, 8, 1, 100000));
  track.EightBit = 1;
  Attach(4096);
  const int16_t pcm[4] = {0, -32768, 32767, 0x1234};
  veld::sound::RingAppend(&track, reinterpret_cast<const uint8_t*>(pcm), sizeof(pcm));
  uint8_t* region;
  uint32_t size;
  ASSERT_EQ(track.CanAccept(&track), 1);
  ASSERT_TRUE(track.NextRegion(&track, &region, &size));
  veld::sound::FeedTrack(&track, true);
  EXPECT_EQ(region[0], 0x80);
  EXPECT_EQ(region[1], 0x00);
  EXPECT_EQ(region[2], 0xFF);
  EXPECT_EQ(region[3], 0x92);
  EXPECT_EQ(region[4], 0x80);  // silence beyond what was sent
  EXPECT_EQ(veld::sound::LoopingTrackState(&track).write_pos, 4u);
}

TEST_F(RingTrack, CopiesWrapAtTheRingEnd) {
  ASSERT_TRUE(veld::sound::LoopingTrackOpen(&track, 8000, 16, 1, 100000));
  Attach(4096);
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  veld::sound::RingAppend(&track, data.data(), 3000);
  veld::sound::EmptyRing(&track);
  veld::sound::RingAppend(&track, data.data(), 3000);  // starts at 0 again
  // Consume 3000, then append 3000 more: wraps at 4096.
  uint8_t* region;
  uint32_t size;
  ASSERT_EQ(track.CanAccept(&track), 1);
  ASSERT_TRUE(track.NextRegion(&track, &region, &size));
  veld::sound::FeedTrack(&track, true);
  EXPECT_EQ(veld::sound::RingFill(&track), 0u);
  EXPECT_EQ(std::memcmp(region, data.data(), 3000), 0);
  veld::sound::RingAppend(&track, data.data(), 3000);
  veld::sound::FeedTrack(&track, true);
  EXPECT_EQ(std::memcmp(region + 3000, data.data(), 3000), 0);
}

TEST_F(RingTrack, OverwriteKeepsTheNewestBytes) {
  ASSERT_TRUE(veld::sound::QueuedTrackOpen(&track, 8000, 16, 1, 100000));
  Attach(1024);
  std::vector<uint8_t> a(800, 0xAA), b(600, 0xBB);
  veld::sound::RingAppend(&track, a.data(), 800);
  veld::sound::RingAppend(&track, b.data(), 600);
  EXPECT_EQ(veld::sound::RingFill(&track), 1024u);
  // The oldest 376 bytes were dropped: reading starts at byte 376.
  EXPECT_EQ(track.ReadPos - track.RingStart, 376);
  EXPECT_EQ(track.WritePos - track.RingStart, 376);
  EXPECT_EQ(ring[375], 0xBB);
  EXPECT_EQ(ring[376], 0xAA);
  // Silence pre-fill tops up to the prebuffer amount and reports its length.
  veld::sound::EmptyRing(&track);
  track.PrebufferAmount = 800;
  veld::sound::RingAppend(&track, a.data(), 160);
  EXPECT_EQ(veld::sound::PrefillSilence(&track), 40u);  // 640 bytes at 16000 bytes/s
  EXPECT_EQ(veld::sound::RingFill(&track), 800u);
  EXPECT_EQ(veld::sound::PrefillSilence(&track), 0u);
}

}  // namespace
