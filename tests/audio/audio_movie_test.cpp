// A sound-only movie written with the track encoder, opened with the movie library and
// decoded frame by frame, as `veldtool audio` does both ways.
#include <gtest/gtest.h>

#include "output/audio_track_encoder.h"
#include "tests/audio/audio_codec_harness.h"
#include "veld/audio/audio_packet.h"
#include "veld/format/frame_payload.h"
#include "veld/format/movie_writer.h"
#include "veld/format/veld_movie.h"

namespace {

// Runs the whole chain: a generated sweep becomes packets, each packet a movie frame without
// picture data, and the built file is opened from memory and decoded back.
TEST(AudioMovie, SoundOnlyMovieDecodesBack) {
  veld::output::WaveSound sound;
  sound.sample_rate = 16000;
  sound.channels = 1;
  sound.samples = audio_test::MakeSignal(audio_test::Signal::kSweep, 16000, 1, 3.2);
  veld::output::EncodedAudioTrack track;
  ASSERT_TRUE(veld::output::EncodeAudioTrack(sound, 0, false, 1, 1, track));
  veld::MovieSpec spec;
  // One frame per second, so 3.2 seconds of sound need the four frames expected below.
  spec.RateNum = 1;
  spec.RateDen = 1;
  // The 7 is an arbitrary identifier that must come back in TrackIdentifiers.
  spec.Tracks.push_back(veld::WriterTrack{track.largest_packet_bytes, track.descriptor, 7});
  veld::MovieWriter writer(spec);
  for (auto& p : track.packets) writer.AddFrame({}, true, {p});
  const std::vector<uint8_t> file = writer.Build();

  VeldMovie* movie = VeldOpenMemory(file.data(), file.size(), VELD_OPEN_NO_BG_READ | VELD_OPEN_IN_MEMORY);
  ASSERT_NE(movie, nullptr) << VeldLastError();
  ASSERT_EQ(movie->FrameCount, 4u);
  ASSERT_EQ(movie->TrackCount, 1u);
  EXPECT_EQ(movie->TrackIdentifiers[0], 7u);
  const uint32_t desc = movie->TrackDescs[0];
  // The low 16 bits of the descriptor carry the sample rate.
  EXPECT_EQ(desc & 0xFFFF, 16000u);
  EXPECT_TRUE(desc & veld::kTrackFft);
  // The last argument must match the track: kTrackFft is set, so DCT is off. One decoder serves
  // all frames, since each block is blended with the tail of the one before.
  VeldAudioDecoder* d = CreateAudioDecoder(16000, 1, 0);
  std::vector<int16_t> out;
  // Frame numbers start at 1.
  for (uint32_t f = 1; f <= movie->FrameCount; ++f) {
    VeldLoadFrameData(movie, static_cast<int32_t>(f));
    ASSERT_EQ(movie->ReadFailed, 0);
    VeldSoundPacket packet{};
    ASSERT_TRUE(VeldMovieSoundPacket(movie, 0, &packet));
    veld::audio::DecodeAudioPacket(d, packet.Data, packet.Length, movie->TrackBufferSizes[0], out);
  }
  FreeAudioDecoder(d);
  VeldClose(movie);
  // The length must match exactly, with no padding from the last block: 3.2 x 16000 = 51200
  // samples. SnrDb would not notice a difference.
  ASSERT_EQ(out.size(), sound.samples.size());
  EXPECT_GT(audio_test::SnrDb(sound.samples, out), 17.0);
}

}  // namespace
