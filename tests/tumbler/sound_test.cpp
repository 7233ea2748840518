// Sound chunks of every kind written by the compressed sound writer into Tumbler movies
// and decoded back: raw and lossless Huffman-delta bit-exact, lossy levels within their
// error limit, transform-coded chunks close to the input; lead-in, length, loop and repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "include/tovutil_huff.h"
#include "tests/support/temp_files.h"
#include "tests/tumbler/tumbler_fixture.h"

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

uint32_t Descriptor(uint32_t rate, uint32_t bits, uint32_t channels, bool compressed, uint32_t transform = 0) {
  uint32_t d = rate | kTrackHasSound | transform;
  if (bits == 16) d |= kTrack16Bit;
  if (channels == 2) d |= kTrackStereo;
  if (compressed) d |= kTrackCompressed;
  return d;
}

struct Track {
  std::vector<uint8_t> sound;     // the decoded bytes of every frame, one after another
  std::vector<uint32_t> returned;  // TumbleGetTrackSound's results
  uint64_t chunk_bytes = 0;
};

// Writes a movie of `frames` tiny frames whose track 0 comes from cs, `per_frame` bytes a
// frame, and decodes the track back in the order callers use.
Track RoundTrip(const std::string& path, CSFile* cs, uint32_t descriptor, uint32_t per_frame, uint32_t frames) {
  WriterOptions o;
  o.width = o.height = 4;
  std::vector<WriterFrame> pictures(frames);
  for (WriterFrame& f : pictures) f.pixels.assign(16, 0);
  std::vector<WriterTrack> tracks(1);
  tracks[0].descriptor = descriptor;
  tracks[0].source = cs;
  tracks[0].bytes_per_frame = per_frame;
  std::string error;
  Track t;
  if (!WriteTumblerMovie(path, o, pictures, tracks, &error)) return t;
  t.chunk_bytes = cs->total_chunk_bytes;
  TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
  if (!m) return t;
  for (uint32_t k = 0; k < frames; ++k) {
    if (k) TumbleAdvanceFrame(m);
    const uint32_t mask = 1u << kTrackMaskShift;
    std::vector<uint8_t> buffer(TumbleTrackSoundSize(mask, m));
    const uint32_t got = TumbleGetTrackSound(mask, m, buffer.data(), buffer.size());
    t.returned.push_back(got);
    t.sound.insert(t.sound.end(), buffer.begin(), buffer.begin() + std::min<size_t>(got, buffer.size()));
  }
  TumbleClose(m);
  return t;
}

struct Lossless {
  uint32_t bits, channels, per_frame;
};

class HuffmanDeltaRoundTrip : public ::testing::TestWithParam<Lossless> {};

// Quality 0 gives back every byte. The sample counts leave a last chunk of one sample
// position, whose trees are absent.
TEST_P(HuffmanDeltaRoundTrip, Lossless) {
  const Lossless c = GetParam();
  testsupport::TempDir dir("tsound");
  const uint32_t a = c.bits / 8 * c.channels;
  const uint32_t samples = 2 * (c.per_frame / a) + 1;
  const std::vector<uint8_t> input = TestSound(samples, c.bits, c.channels, 4);
  WriteWav(dir.File("in.wav"), 22050, c.bits, c.channels, input);
  for (const int level : {0, 5}) {  // level 5: mask all ones, error limit 0
    CSFile* cs = CSFileOpen(dir.File("in.wav").c_str(), level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->transform_encoder, nullptr);
    const Track t = RoundTrip(dir.File("m.tbr"), cs, Descriptor(22050, c.bits, c.channels, true), c.per_frame, 5);
    EXPECT_EQ(t.sound, input) << "level " << level;
    EXPECT_EQ(t.returned, (std::vector<uint32_t>{c.per_frame / a * a, c.per_frame / a * a, a, 0, 0}));
    EXPECT_EQ(t.chunk_bytes % 4, 0u);
    CSFileClose(cs);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, HuffmanDeltaRoundTrip,
                         ::testing::Values(Lossless{8, 1, 1000}, Lossless{8, 2, 1000}, Lossless{16, 1, 1000},
                                           Lossless{16, 2, 1000}, Lossless{16, 2, 8}),
                         [](const ::testing::TestParamInfo<Lossless>& i) {
                           return "Bits" + std::to_string(i.param.bits) + (i.param.channels == 2 ? "Stereo" : "Mono") +
                                  "Per" + std::to_string(i.param.per_frame);
                         });

// Lossy levels: every decoded sample lies within the error limit of its input sample.
TEST(HuffmanDeltaSound, LossyWithinTheLimit) {
  testsupport::TempDir dir("tsound");
  struct Case {
    uint32_t bits, channels;
    int level;
    int32_t limit;
  };
  for (const Case c : {Case{8, 1, 55, 7}, Case{16, 2, 55, 192}, Case{16, 1, 99, 2048 + 1024 * 9 / 10}}) {
    const uint32_t samples = 3000;
    const std::vector<uint8_t> input = TestSound(samples, c.bits, c.channels, 6);
    WriteWav(dir.File("in.wav"), 22050, c.bits, c.channels, input);
    CSFile* lossless = CSFileOpen(dir.File("in.wav").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    CSFile* cs = CSFileOpen(dir.File("in.wav").c_str(), c.level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(int32_t(cs->error_limit), c.limit);
    const uint32_t d = Descriptor(22050, c.bits, c.channels, true);
    const Track exact = RoundTrip(dir.File("a.tbr"), lossless, d, 2000, 10);
    const Track t = RoundTrip(dir.File("b.tbr"), cs, d, 2000, 10);
    ASSERT_EQ(t.sound.size(), input.size());
    int32_t worst = 0;
    size_t changed = 0;
    for (size_t i = 0; i < input.size(); i += c.bits / 8) {
      const int32_t x = c.bits == 16 ? int16_t(uint16_t(input[i] | input[i + 1] << 8)) : input[i];
      const int32_t y = c.bits == 16 ? int16_t(uint16_t(t.sound[i] | t.sound[i + 1] << 8)) : t.sound[i];
      worst = std::max(worst, std::abs(x - y));
      changed += x != y;
    }
    EXPECT_LE(worst, c.limit) << c.level;
    EXPECT_GT(changed, 0u);
    EXPECT_LT(t.chunk_bytes, exact.chunk_bytes);
    CSFileClose(cs);
    CSFileClose(lossless);
  }
}

// The quality tables: level 55 on 8-bit sound is mask 0xF8 and limit 7; level 104 asks for
// the transform encoder, which 8-bit sound or a low rate cannot have.
TEST(CompressedSoundWriter, LevelsChooseTheCoding) {
  testsupport::TempDir dir("tsound");
  WriteWav(dir.File("s8.wav"), 44100, 8, 1, TestSound(100, 8, 1, 1));
  WriteWav(dir.File("s16.wav"), 44100, 16, 2, TestSound(100, 16, 2, 1));
  WriteWav(dir.File("low.wav"), 11025, 16, 2, TestSound(100, 16, 2, 1));
  CSFile* cs = CSFileOpen(dir.File("s8.wav").c_str(), 55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->delta_mask, 0xF8u);
  EXPECT_EQ(cs->error_limit, 7u);
  EXPECT_EQ(cs->fill_pattern, 0x80808080u);
  CSFileClose(cs);
  struct Case {
    const char* file;
    bool transform;
  };
  for (const Case c : {Case{"s16.wav", true}, Case{"s8.wav", false}, Case{"low.wav", false}}) {
    cs = CSFileOpen(dir.File(c.file).c_str(), 104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->transform_encoder != nullptr, c.transform) << c.file;
    EXPECT_EQ(cs->quality, 4);
    CSFileClose(cs);
  }
  EXPECT_EQ(CSFileOpen(dir.File("none.wav").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);

  char line[] = "/L55 /P /R22050 /T2";
  int32_t level = 0, p = 0, rate = 0, track = 0;
  CSFileCommandline(line, &level, &p, &rate, nullptr, nullptr, nullptr, nullptr, &track, nullptr, nullptr);
  EXPECT_EQ(level, 55);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(track, 2);
  char plain[] = "";
  CSFileCommandline(plain, &level, &p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(level, 104);
  EXPECT_EQ(p, 0);
}

// Raw chunks are padded like the others, and a reader takes the padding as sound.
TEST(CompressedSoundWriter, RawChunks) {
  testsupport::TempDir dir("tsound");
  std::vector<uint8_t> input(1470);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 7);
  std::ofstream(dir.File("in.raw"), std::ios::binary).write(reinterpret_cast<const char*>(input.data()), 1470);
  CSFile* cs = CSFileOpen(dir.File("in.raw").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11025 * 8, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->raw, 1);
  const Track t = RoundTrip(dir.File("m.tbr"), cs, Descriptor(11025, 8, 1, false), 2000, 2);
  EXPECT_EQ(cs->last_chunk_bytes, 1476u);
  ASSERT_EQ(t.sound.size(), 1472u);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), t.sound.begin()));
  EXPECT_EQ(t.sound[1470], 0);
  EXPECT_EQ(t.sound[1471], 0);
  CSFileClose(cs);
}

// Lead-in silence counts against the length; a short input is padded with silence or
// looped; with repeat, lead-in and sound start over.
TEST(CompressedSoundWriter, LeadInLengthLoopAndRepeat) {
  testsupport::TempDir dir("tsound");
  const std::vector<uint8_t> input = TestSound(1500, 8, 1, 2);  // 8000 Hz: 187.5 ms
  WriteWav(dir.File("in.wav"), 8000, 8, 1, input);
  const std::string in = dir.File("in.wav");
  const uint32_t d = Descriptor(8000, 8, 1, true);
  auto concat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<uint8_t> silence(1500, 0x80);
  const std::vector<uint8_t> lead(800, 0x80);  // 100 ms
  const std::vector<uint8_t> head(input.begin(), input.begin() + 700);

  CSFile* cs = CSFileOpen(in.c_str(), 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->lead_in_length, 800u);
  EXPECT_EQ(RoundTrip(dir.File("a.tbr"), cs, d, 1000, 4).sound,
            concat({lead, std::vector<uint8_t>(input.begin(), input.end() - 800)}));
  CSFileClose(cs);

  cs = CSFileOpen(in.c_str(), 0, 0, 0, 0, 375, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(RoundTrip(dir.File("b.tbr"), cs, d, 1000, 4).sound, concat({input, silence}));
  CSFileClose(cs);

  cs = CSFileOpen(in.c_str(), 0, 1, 0, 0, 375, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(RoundTrip(dir.File("c.tbr"), cs, d, 1000, 4).sound, concat({input, input}));
  CSFileClose(cs);

  cs = CSFileOpen(in.c_str(), 0, 0, 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  const std::vector<uint8_t> cycle = concat({lead, head});
  EXPECT_EQ(RoundTrip(dir.File("d.tbr"), cs, d, 500, 6).sound, concat({cycle, cycle}));
  CSFileClose(cs);
}

// Transform-coded chunks decode through the Veld audio decoder close to the input.
TEST(CompressedSoundWriter, TransformChunks) {
  testsupport::TempDir dir("tsound");
  const uint32_t rate = 44100, samples = 44100 / 2;
  std::vector<uint8_t> input;
  for (uint32_t i = 0; i < samples; ++i)
    for (int c = 0; c < 2; ++c) {
      const int16_t v = int16_t(9000 * std::sin(i * (c ? 0.031 : 0.047)));
      input.push_back(uint8_t(uint16_t(v)));
      input.push_back(uint8_t(uint16_t(v) >> 8));
    }
  WriteWav(dir.File("in.wav"), rate, 16, 2, input);
  for (const int level : {104, 204}) {
    CSFile* cs = CSFileOpen(dir.File("in.wav").c_str(), level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(cs, nullptr);
    ASSERT_NE(cs->transform_encoder, nullptr);
    const uint32_t variant = level < 200 ? kTrackTransformDct : kTrackTransformFft;
    const uint32_t per_frame = rate * 4 / 15;
    const Track t = RoundTrip(dir.File("m.tbr"), cs, Descriptor(rate, 16, 2, true, variant), per_frame, 9);
    ASSERT_GT(t.sound.size(), input.size() * 9 / 10) << level;
    // Measured on the mid signal: the FFT variant codes the interleaved pair, which puts
    // the stereo difference at the top of its spectrum, where the codec drops it.
    double signal = 0, noise = 0;
    const size_t n = std::min(t.sound.size(), input.size()) / 4;
    auto at = [](const std::vector<uint8_t>& b, size_t i) { return double(int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8))); };
    for (size_t i = 0; i < n; ++i) {
      const double x = at(input, 2 * i) + at(input, 2 * i + 1);
      const double y = at(t.sound, 2 * i) + at(t.sound, 2 * i + 1);
      signal += x * x;
      noise += (x - y) * (x - y);
    }
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 20.0) << level;
    CSFileClose(cs);
  }
}

}  // namespace
