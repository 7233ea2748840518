// Whole tracks: packets of one frame each, decoded packet by packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "output/audio_encoder.h"
#include "output/audio_track_encoder.h"
#include "tests/audio/audio_codec_harness.h"
#include "veld/audio/audio_packet.h"
#include "veld/format/veld_file.h"

namespace {

TEST(AudioPacket, TrackPacketsDecodeToTheWholeSound) {
  for (bool dct : {false, true}) {
    veld::output::WaveSound sound;
    sound.sample_rate = 22050;
    sound.channels = 2;
    sound.samples = audio_test::MakeSignal(audio_test::Signal::kTone, 22050, 2, 2.5);
    veld::output::EncodedAudioTrack track;
    ASSERT_TRUE(veld::output::EncodeAudioTrack(sound, 0, dct, 1, 1, track, 0));
    EXPECT_EQ(track.packets.size(), 3u);
    EXPECT_EQ(track.descriptor, 22050u | veld::kTrack16Bit | veld::kTrackStereo | (dct ? veld::kTrackDct : veld::kTrackFft));
    VeldAudioDecoder* d = CreateAudioDecoder(22050, 2, dct);
    std::vector<int16_t> out;
    for (const auto& p : track.packets)
      veld::audio::DecodeAudioPacket(d, p.data(), static_cast<uint32_t>(p.size()), 1u << 30, out);
    ASSERT_EQ(out.size(), sound.samples.size());
    EXPECT_GT(audio_test::SnrDb(sound.samples, out), 25.0);
    FreeAudioDecoder(d);
  }
}

// Every packet brings the sound due by the end of its frame plus the lead, to within one
// block: the first yields the lead plus one frame's share, the later ones one share each,
// and once the sound is all out the packets are empty up to the frame where it ends.
TEST(AudioPacket, SoundLeadsThePicturesByTheLead) {
  struct Case {
    uint32_t rate, channels, fps_num, fps_den, lead_ms;
    double seconds;
    bool dct;
  } cases[] = {
      {22050, 1, 30, 1, 750, 3.0, true},       // the demo movie's track
      {44100, 2, 30000, 1001, 750, 2.2, false},
      {16000, 1, 25, 1, 250, 1.9, true},
      {22050, 2, 1, 1, 0, 2.5, true},          // no lead: one frame's share each
      {8000, 1, 10, 1, 750, 0.5, true},        // the whole sound fits in the first packet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.channels << " ch " << c.fps_num << "/" << c.fps_den
                                    << " fps, lead " << c.lead_ms);
    veld::output::WaveSound sound;
    sound.sample_rate = c.rate;
    sound.channels = c.channels;
    sound.samples = audio_test::MakeSignal(audio_test::Signal::kSweep, c.rate, c.channels, c.seconds);
    veld::output::EncodedAudioTrack track;
    ASSERT_TRUE(veld::output::EncodeAudioTrack(sound, 0, c.dct, c.fps_num, c.fps_den, track, c.lead_ms));
    VeldAudioEncoder* e = CreateAudioEncoder(c.rate, c.channels, c.dct);
    const uint64_t block = e->BlockBytes - e->OverlapBytes;
    FreeAudioEncoder(e);

    const uint64_t frame_bytes = 2 * c.channels;
    const uint64_t total = sound.samples.size() * 2;
    const double share = 1.0 * c.rate * c.fps_den / c.fps_num * frame_bytes;
    const double lead_bytes = std::round(c.lead_ms * c.rate / 1000.0) * frame_bytes;
    // As many packets as the sound spans frames.
    EXPECT_EQ(track.packets.size(), static_cast<size_t>(std::ceil(total / share - 1e-9)));

    VeldAudioDecoder* d = CreateAudioDecoder(c.rate, c.channels, c.dct);
    std::vector<int16_t> out;
    uint32_t largest = 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < track.packets.size(); ++i) {
      const auto& p = track.packets[i];
      const uint64_t before = sum;
      const uint32_t got = veld::audio::DecodeAudioPacket(d, p.data(), static_cast<uint32_t>(p.size()), 1u << 30, out);
      sum += got;
      largest = std::max(largest, got);
      const uint64_t due =
          std::min(total, veld::output::SoundSamplesDue(i + 1, c.rate, c.fps_num, c.fps_den, c.lead_ms) * frame_bytes);
      EXPECT_GE(sum, due) << "packet " << i;
      if (before >= total) {
        EXPECT_TRUE(p.empty()) << "packet " << i;
        continue;
      }
      EXPECT_LT(sum, due + block) << "packet " << i;
      if (sum >= total) continue;  // the last one with sound may be short
      const double expected = i == 0 ? lead_bytes + share : share;
      EXPECT_NEAR(got, expected, block) << "packet " << i;
    }
    EXPECT_EQ(largest, track.largest_packet_bytes);
    EXPECT_EQ(sum, total);
    ASSERT_EQ(out.size(), sound.samples.size());
    EXPECT_GT(audio_test::SnrDb(sound.samples, out), 12.0);
    FreeAudioDecoder(d);
  }
}

TEST(AudioPacket, SamplesDueRoundToWholeSampleFrames) {
  EXPECT_EQ(veld::output::SoundSamplesDue(1, 22050, 30, 1, 750), 735u + 16538u);  // 16537.5 rounds up
  EXPECT_EQ(veld::output::SoundSamplesDue(2, 22050, 30, 1, 0), 1470u);
  EXPECT_EQ(veld::output::SoundSamplesDue(1, 44100, 30000, 1001, 0), 1471u);  // 1471.47
  EXPECT_EQ(veld::output::SoundSamplesDue(3, 8000, 0, 1, 750), 0u);
  // Long movies at odd rates do not overflow.
  EXPECT_EQ(veld::output::SoundSamplesDue(4000000000u, 48000, 30000, 1001, 0), 6406400000000ull);
}

TEST(AudioPacket, DamagedCountsStayWithinTheLimitAndThePacket) {
  VeldAudioDecoder* d = CreateAudioDecoder(44100, 1, 0);
  std::vector<uint8_t> packet = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  std::vector<int16_t> out;
  EXPECT_EQ(veld::audio::DecodeAudioPacket(d, packet.data(), static_cast<uint32_t>(packet.size()), 100000, out), 100000u);
  EXPECT_EQ(out.size(), 50000u);
  EXPECT_EQ(veld::audio::DecodeAudioPacket(d, packet.data(), 3, 100000, out), 0u);
  FreeAudioDecoder(d);
}

}  // namespace
