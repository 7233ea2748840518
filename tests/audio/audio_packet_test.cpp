// Whole tracks: packets of one frame each, decoded packet by packet.
#include <gtest/gtest.h>

#include "output/audio_track_encoder.h"
#include "tests/audio/audio_codec_harness.h"
#include "veld/audio/audio_packet.h"

namespace {

TEST(AudioPacket, TrackPacketsDecodeToTheWholeSound) {
  for (bool dct : {false, true}) {
    output::WaveSound sound;
    sound.sampleRate = 22050;
    sound.channels = 2;
    sound.samples = audio_test::MakeSignal(audio_test::Signal::kTone, 22050, 2, 2.5);
    output::EncodedAudioTrack track;
    ASSERT_TRUE(output::EncodeAudioTrack(sound, 0, dct, 1, 1, track));
    EXPECT_EQ(track.packets.size(), 3u);
    EXPECT_EQ(track.descriptor, 22050u | 0x40000000u | 0x20000000u | (dct ? 0x10000000u : 0x80000000u));
    VeldAudioDecoder* d = CreateAudioDecoder(22050, 2, dct);
    std::vector<int16_t> out;
    uint32_t largest = 0;
    for (const auto& p : track.packets) {
      const uint32_t got = audio::DecodeAudioPacket(d, p.data(), static_cast<uint32_t>(p.size()), 1u << 30, out);
      largest = std::max(largest, got);
      // Each packet keeps pace with its one-second frame, give or take a block.
      if (&p != &track.packets.back()) {
        EXPECT_NEAR(got, 22050.0 * 4, 2048.0 * 2);
      }
    }
    EXPECT_EQ(largest, track.largestPacketBytes);
    ASSERT_EQ(out.size(), sound.samples.size());
    EXPECT_GT(audio_test::SnrDb(sound.samples, out), 25.0);
    FreeAudioDecoder(d);
  }
}

TEST(AudioPacket, DamagedCountsStayWithinTheLimitAndThePacket) {
  VeldAudioDecoder* d = CreateAudioDecoder(44100, 1, 0);
  std::vector<uint8_t> packet = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  std::vector<int16_t> out;
  EXPECT_EQ(audio::DecodeAudioPacket(d, packet.data(), static_cast<uint32_t>(packet.size()), 100000, out), 100000u);
  EXPECT_EQ(out.size(), 50000u);
  EXPECT_EQ(audio::DecodeAudioPacket(d, packet.data(), 3, 100000, out), 0u);
  FreeAudioDecoder(d);
}

}  // namespace
