// Real SDL devices (the dummy driver in headless runs) play in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio_sdl.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(SdlAudioDevice, QueuedBlocksAndLoopingCursorMoveInRealTime) {
  // Attaching can succeed although no device opens, so the skip further down has to detach first.
  if (!veld::platform::AudioSystemAttach()) GTEST_SKIP() << "no audio output";
  const veld::platform::AudioFormat format{22050, 16, 1};
  veld::platform::QueuedAudio* queue = veld::platform::QueuedAudioOpen(format);
  if (!queue) {
    veld::platform::AudioSystemDetach();
    GTEST_SKIP() << "no output device";
  }
  // At 44100 bytes a second 50 ms is 2205 bytes; each block sends 2204 to keep to whole 16-bit
  // samples. Completion is reported in the blocks themselves, so they must outlive the playing.
  std::vector<uint8_t> data(2 * 2205, 0);  // two 50 ms blocks
  veld::platform::AudioTransfer blocks[2];
  const auto start = Clock::now();
  for (int i = 0; i < 2; ++i) {
    blocks[i].data = data.data() + i * 2205;
    blocks[i].length = 2204;
    veld::platform::QueuedAudioWrite(queue, &blocks[i]);
  }
  // The five-second limit turns a stuck device into a failed check instead of a hang.
  while (!blocks[1].done.load() && Clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_EQ(blocks[1].done.load(), 1u);
  // Only a loose lower bound is tested, because a busy machine may finish late.
  EXPECT_GT(ms, 40.0);  // 100 ms of sound does not play out at once
  veld::platform::QueuedAudioClose(queue);

  veld::platform::LoopingAudio* loop = veld::platform::LoopingAudioOpen(format, 26624);
  ASSERT_NE(loop, nullptr);
  veld::platform::LoopingAudioPlay(loop);
  uint32_t play = 0, write = 0;
  const auto loop_start = Clock::now();
  while (play == 0 && Clock::now() - loop_start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    veld::platform::LoopingAudioPositions(loop, &play, &write);
  }
  EXPECT_GT(play, 0u);
  // The write cursor runs 440 bytes, about 10 ms, ahead and wraps with the buffer: play 26400
  // would give 216.
  EXPECT_EQ(write, (play + 440) % 26624);
  veld::platform::LoopingAudioClose(loop);
  veld::platform::AudioSystemDetach();
}

}  // namespace
