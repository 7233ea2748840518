// The sound output on a set of playing tracks built directly: decoding a frame's packets
// into the rings and taking the drivers' underrun marks.
#include <gtest/gtest.h>

#include <vector>

#include "util/endian.h"
#include "veld/audio/audio_decoder.h"
#include "veld/format/movie_writer.h"
#include "veld/sound/sound_decode.h"
#include "veld/sound/sound_feed.h"

namespace {

// Two file tracks; the set plays only file track 1, through a ring of 4096 bytes.
struct Tracks : ::testing::Test {
  std::vector<uint8_t> ring = std::vector<uint8_t>(4096);
  VeldSoundTrack track{};
  int32_t play_list[1] = {1};
  VeldServiceClient client{};  // no mutex: no other thread to keep out
  veld::sound::TrackSet set{&track, play_list, 1, &client};
  void SetUp() override {
    track.Decoder = CreateAudioDecoder(22050, 1, 0);
    if (!track.Decoder) GTEST_SKIP() << "no sound decoder";
    track.RingSize = uint32_t(ring.size());
    track.RingStart = track.WritePos = track.ReadPos = ring.data();
    track.RingEnd = ring.data() + ring.size();
  }
  void TearDown() override { FreeAudioDecoder(track.Decoder); }
  // A frame of one packet per file track (each a length word and its bytes).
  static std::vector<uint8_t> Frame(const std::vector<std::vector<uint8_t>>& packets) {
    std::vector<uint8_t> out;
    for (const auto& p : packets) {
      veld::AppendLE32(out, uint32_t(p.size()));
      out.insert(out.end(), p.begin(), p.end());
    }
    return out;
  }
};

TEST_F(Tracks, OnlyPlayedTracksAreDecodedAndADamagedLayoutEndsTheFrame) {
  const std::vector<uint8_t> bits(64, 0x5A);
  const std::vector<uint8_t> frame = Frame({veld::SoundPacket(600, bits), veld::SoundPacket(1000, bits)});
  veld::sound::DecodeFrameSound(set, frame.data(), uint32_t(frame.size()), 2);
  EXPECT_EQ(veld::sound::RingFill(&track), 1000u);  // file track 0 is not played
  // The unplayed track's length word runs past the frame: nothing after it can be found.
  std::vector<uint8_t> damaged = frame;
  veld::StoreLE32(damaged.data(), uint32_t(damaged.size()));
  veld::sound::EmptyRing(&track);
  veld::sound::DecodeFrameSound(set, damaged.data(), uint32_t(damaged.size()), 2);
  EXPECT_EQ(veld::sound::RingFill(&track), 0u);
}

TEST_F(Tracks, UnderrunsCountOnlyInsideTheSynchronisedPart) {
  track.LastSyncFrame = 100;
  for (const auto& [frame, counts] : std::vector<std::pair<int32_t, bool>>{{1, false}, {2, true}, {100, true}, {101, false}}) {
    track.Underrun = 1;
    EXPECT_EQ(veld::sound::TakeUnderruns(set, frame), counts) << frame;
    EXPECT_EQ(track.Underrun, 0) << "the mark is taken either way";
  }
}

}  // namespace
