// The sound input: the rate, channel and bit conversions against values worked out by hand,
// each source kind, ranges, resets, the command line and damaged files.
#include <tovutil.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/audio_track_encoder.h"
#include "tests/input/avi_writer.h"
#include "tests/support/temp_files.h"
#include "util/endian.h"
#include "veld/format/movie_writer.h"

namespace {

void PutTag(std::vector<uint8_t>* b, const char* tag) { b->insert(b->end(), tag, tag + 4); }

std::vector<uint8_t> Samples16(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b;
  for (int16_t s : v) veld::AppendLE16(b, uint16_t(s));
  return b;
}

// A wave file; `extra` chunks go before "fmt " (an odd-length one tests the padding).
std::vector<uint8_t> Wave(uint32_t rate, uint16_t bits, uint16_t channels, const std::vector<uint8_t>& data,
                          uint16_t tag = 1, bool odd_chunk_first = false, int32_t data_size = -1) {
  std::vector<uint8_t> b;
  PutTag(&b, "RIFF");
  veld::AppendLE32(b, 0);
  PutTag(&b, "WAVE");
  if (odd_chunk_first) {
    PutTag(&b, "junk");
    veld::AppendLE32(b, 3);
    b.insert(b.end(), {'d', 'a', 't'});
    b.push_back(0);  // pad byte
  }
  PutTag(&b, "fmt ");
  veld::AppendLE32(b, 16);
  veld::AppendLE16(b, tag);
  veld::AppendLE16(b, channels);
  veld::AppendLE32(b, rate);
  veld::AppendLE32(b, rate * channels * bits / 8);
  veld::AppendLE16(b, uint16_t(channels * bits / 8));
  veld::AppendLE16(b, bits);
  PutTag(&b, "data");
  veld::AppendLE32(b, data_size < 0 ? uint32_t(data.size()) : uint32_t(data_size));
  b.insert(b.end(), data.begin(), data.end());
  const uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

struct Messages {
  static std::vector<std::pair<std::string, int32_t>>& Log() {
    static std::vector<std::pair<std::string, int32_t>> log;
    return log;
  }
  static int32_t Take(const char* text, int32_t kind) {
    Log().emplace_back(text, kind);
    return 0;
  }
};

class SoundInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("sfile");
    ASSERT_FALSE(dir_.empty());
    Messages::Log().clear();
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  static std::vector<uint8_t> ReadAll(SFile* f, int32_t piece = 4096) {
    std::vector<uint8_t> out, buf(static_cast<size_t>(piece));
    for (;;) {
      const int32_t n = SFileGet(f, buf.data(), piece);
      out.insert(out.end(), buf.begin(), buf.begin() + n);
      if (n < piece / f->output_frame_size * f->output_frame_size || n == 0) return out;
    }
  }
  static std::vector<int32_t> Values(const std::vector<uint8_t>& bytes, int32_t bits) {
    std::vector<int32_t> v;
    if (bits == 8)
      for (uint8_t b : bytes) v.push_back(b);
    else
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) v.push_back(int16_t(uint16_t(bytes[i] | (bytes[i + 1] << 8))));
    return v;
  }
  std::string dir_;
};

struct Conversion {
  const char* what;
  uint32_t rate;
  uint16_t bits, channels;
  std::vector<int16_t> samples;  // 16-bit source values (8-bit sources: bytes)
  int32_t out_rate, out_bits, out_channels;
  std::vector<int32_t> expected;  // 8-bit output: unsigned bytes
};

TEST_F(SoundInput, ConversionsMatchHandWorkedValues) {
  const std::vector<Conversion> table = {
      // Pairs averaged per channel, then mixed, then divided by 256 toward zero (+128).
      {"44100 to 22050, stereo 16 to mono 8", 44100, 16, 2, {1000, 2000, 3000, 4000, -1000, -3000, -5000, -2000},
       22050, 8, 1, {137, 118}},
      // Every source sample, one interpolated between each pair, truncated toward zero.
      {"11025 to 22050", 11025, 16, 1, {0, -3, 1}, 22050, 16, 1, {0, -1, -3, -1, 1}},
      // Source frames sit at output 0, 5 and 11; the step of the second gap is -204800/6.
      {"8000 to 44100", 8000, 16, 1, {0, 100, -100}, 44100, 16, 1, {0, 20, 40, 60, 80, 100, 66, 33, 0, -33, -66, -100}},
      {"stereo to mono with differing values", 8000, 16, 2, {100, -301, 7, 8, -7, -8}, 0, 16, 1, {-100, 7, -7}},
      {"16 to 8 bits of negative values", 8000, 16, 1, {-1, -255, -256, -32768, 32767, 255}, 0, 8, 0,
       {128, 128, 127, 0, 255, 128}},
      {"8-bit source to 16 bits, mono to stereo", 8000, 8, 1, {0, 255}, 0, 16, 2, {-32768, -32768, 32512, 32512}},
      // 3 to 2 Hz: output frames take source frames 0-1, 2, 3-4; the fourth would need a sixth.
      {"a partial output frame at the end is dropped", 3, 16, 1, {10, 20, 30, 40, 50}, 2, 16, 1, {15, 30, 45}},
  };
  for (const Conversion& c : table) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> data;
    if (c.bits == 8)
      for (int16_t s : c.samples) data.push_back(uint8_t(s));
    else
      data = Samples16(c.samples);
    const std::string path = Write("c.wav", Wave(c.rate, c.bits, c.channels, data));
    SFile* f = SFileOpen(path.c_str(), c.out_rate, c.out_bits, c.out_channels, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->kind_name, "Wave");
    EXPECT_EQ(Values(ReadAll(f), f->output_bits), c.expected);
    EXPECT_EQ(f->ended, 1);
    SFileClose(f);
  }
}

TEST_F(SoundInput, GetRoundsDownToWholeFramesAndReportsProgress) {
  const std::string path = Write("p.wav", Wave(8000, 16, 2, Samples16({1, 2, 3, 4, 5, 6, 7, 8})));
  SFile* f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Messages::Take);
  ASSERT_NE(f, nullptr);
  uint8_t buf[16];
  EXPECT_EQ(SFileGet(f, buf, 7), 4);
  EXPECT_EQ(SFileGet(f, buf, 3), 0);
  EXPECT_EQ(SFileGet(f, buf, 16), 12);
  ASSERT_EQ(Messages::Log().size(), 3u);
  EXPECT_EQ(Messages::Log()[0], std::make_pair(std::string("Processing sound data (0%)..."), 1));
  // The count follows what has been read from the file: here all of it on the first call.
  EXPECT_EQ(Messages::Log()[1], std::make_pair(std::string("Processing sound data (100%)..."), 0));
  // Reset goes back to the first sample.
  SFileReset(f);
  EXPECT_EQ(f->ended, 0);
  EXPECT_EQ(Values(ReadAll(f), 16), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  SFileClose(f);
}

TEST_F(SoundInput, RangesInMillisecondsOnWaveFiles) {
  std::vector<int16_t> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[size_t(i)] = int16_t(i);
  const std::string path = Write("r.wav", Wave(1000, 16, 1, Samples16(ramp)));
  struct Case {
    int32_t start, end;
    int32_t first, count;
  } cases[] = {
      {100, 250, 100, 150},
      {300, 0, 300, 700},
      {2000, 50, 0, 1000},   // a start beyond the end is ignored; an end before the start limits nothing
      {2000, 2600, 0, 600},  // ignored start, length 600
      {-5, -9, 0, 1000},     // frame numbers count as 0 without a frame duration
      {0, 10, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    SFile* f = SFileOpen(path.c_str(), 0, 0, 0, c.start, c.end, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    const std::vector<int32_t> v = Values(ReadAll(f, 100), 16);
    ASSERT_EQ(int32_t(v.size()), c.count);
    if (c.count) {
      EXPECT_EQ(v.front(), c.first);
      EXPECT_EQ(v.back(), c.first + c.count - 1);
    }
    // A reset in the middle starts the range again.
    SFileReset(f);
    uint8_t two[2];
    if (c.count) {
      ASSERT_EQ(SFileGet(f, two, 2), 2);
      EXPECT_EQ(int16_t(two[0] | (two[1] << 8)), c.first);
    }
    SFileClose(f);
  }
}

TEST_F(SoundInput, RawFilesWithFormatCodeAndOffset) {
  std::vector<uint8_t> bytes = {9, 9, 9};  // header bytes skipped by the offset
  const std::vector<uint8_t> s = Samples16({100, -100, 200, -200});
  bytes.insert(bytes.end(), s.begin(), s.end());
  const std::string path = Write("x.pcm", bytes);
  int32_t code = 0;
  uint64_t offset = 0;
  char line[] = "/Y4 /D22050 /K3 /R11025";
  int32_t rate = -1;
  SFileCommandLine(line, &rate, nullptr, nullptr, nullptr, nullptr, nullptr, &code, &offset);
  EXPECT_EQ(code, 176403);
  EXPECT_EQ(offset, 3u);
  EXPECT_EQ(rate, 11025);
  SFile* f = SFileOpen(path.c_str(), 0, 0, 1, 0, 0, 0, code, uint32_t(offset), 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->source_rate, 22050);
  EXPECT_EQ(f->source_channels, 2);
  EXPECT_EQ(f->source_bits, 16);
  EXPECT_EQ(Values(ReadAll(f), 16), (std::vector<int32_t>{0, 0}));
  SFileClose(f);
  // An offset beyond the end leaves one byte: not a whole frame, so nothing.
  f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 3 + 8 * 8000, 500, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, 1u);
  EXPECT_TRUE(ReadAll(f).empty());
  SFileClose(f);
}

TEST_F(SoundInput, CommandLineDefaultsAndOtherRawKinds) {
  int32_t v[6], code = -1;
  uint64_t offset = 7;
  char none[] = "";
  SFileCommandLine(none, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &code, &offset);
  for (int32_t x : v) EXPECT_EQ(x, 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(offset, 0u);
  char y1[] = "/Y1 /K9";
  SFileCommandLine(y1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &code, &offset);
  EXPECT_EQ(code, 11025 * 8);
  EXPECT_EQ(offset, 9u);
  char y9[] = "/Y9 /K9 /S-3 /E40 /T2 /B8 /C1";
  SFileCommandLine(y9, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &code, &offset);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(v[1], 8);
  EXPECT_EQ(v[2], 1);
  EXPECT_EQ(v[3], -3);
  EXPECT_EQ(v[4], 40);
  EXPECT_EQ(v[5], 2);
}

TEST_F(SoundInput, WaveVariantsAndDamagedFiles) {
  const std::vector<uint8_t> s = Samples16({5, 6, 7, 8});
  // An odd-length chunk before "fmt " is padded.
  SFile* f = SFileOpen(Write("odd.wav", Wave(8000, 16, 1, s, 1, true)).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Values(ReadAll(f), 16), (std::vector<int32_t>{5, 6, 7, 8}));
  SFileClose(f);
  // A data chunk that claims more than the file holds gives what is there.
  f = SFileOpen(Write("cut.wav", Wave(8000, 16, 1, s, 1, false, 1000)).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, 8u);
  EXPECT_EQ(Values(ReadAll(f), 16), (std::vector<int32_t>{5, 6, 7, 8}));
  SFileClose(f);
  // 32-bit float samples come in the 16-bit range.
  std::vector<uint8_t> fl;
  for (float x : {0.5f, -1.0f, 2.0f}) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    veld::AppendLE32(fl, u);
  }
  f = SFileOpen(Write("float.wav", Wave(8000, 32, 1, fl, 3)).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->output_bits, 16);
  EXPECT_EQ(Values(ReadAll(f), 16), (std::vector<int32_t>{16383, -32767, 32767}));
  SFileClose(f);
  // Refused: a compressed format tag, no data chunk, garbage, a missing file.
  std::vector<uint8_t> no_data = Wave(8000, 16, 1, {});
  no_data.resize(no_data.size() - 8);
  const std::vector<std::string> bad = {Write("adpcm.wav", Wave(8000, 4, 1, s, 2)), Write("nodata.wav", no_data),
                                        Write("junk.wav", std::vector<uint8_t>(40, 0x52)), dir_ + "/missing.wav"};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    Messages::Log().clear();
    EXPECT_EQ(SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Messages::Take), nullptr);
    ASSERT_EQ(Messages::Log().size(), 1u);
    EXPECT_EQ(Messages::Log()[0], std::make_pair(std::string("Error opening the audio input file."), 2));
  }
}

TEST_F(SoundInput, DefaultExtensionIsWav) {
  Write("plain.wav", Wave(8000, 8, 1, {1, 2}));
  SFile* f = SFileOpen((dir_ + "/plain").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f->name), dir_ + "/plain.wav");
  SFileClose(f);
}

// A Veld movie at 10 frames per second with two seconds of 8000 Hz mono sound.
TEST_F(SoundInput, VeldTracksWithRangesAsTimesAndFrames) {
  veld::output::WaveSound sound;
  sound.sample_rate = 8000;
  sound.channels = 1;
  for (int i = 0; i < 16000; ++i) sound.samples.push_back(int16_t((i * 37) % 20000 - 10000));
  veld::output::EncodedAudioTrack track;
  ASSERT_TRUE(veld::output::EncodeAudioTrack(sound, 2, false, 10, 1, track));
  veld::MovieSpec spec;
  spec.RateNum = 10;
  spec.RateDen = 1;
  spec.Tracks.push_back(veld::WriterTrack{track.largest_packet_bytes, track.descriptor, 0});
  veld::MovieWriter writer(spec);
  for (auto& packet : track.packets) writer.AddFrame({}, true, {std::move(packet)});
  const std::string path = dir_ + "/m.vel";
  ASSERT_TRUE(writer.WriteFile(path));

  SFile* f = SFileOpen((dir_ + "/m").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Messages::Take);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, SFILE_KIND_VELD);
  EXPECT_STREQ(f->kind_name, "");
  EXPECT_EQ(f->source_rate, 8000);
  const int32_t fs = f->source_frame_size;
  const std::vector<uint8_t> whole = ReadAll(f);
  ASSERT_GE(whole.size(), size_t(fs) * 12000);
  SFileClose(f);

  struct Case {
    int32_t start, end;
    size_t from, bytes;
  } cases[] = {
      {-1, 0, 0, whole.size()},               // frame 1: nothing skipped
      {-11, 0, size_t(fs) * 8000, whole.size() - size_t(fs) * 8000},  // frame 11 begins after a second
      {1000, 0, size_t(fs) * 8000, whole.size() - size_t(fs) * 8000},
      {-11, -15, size_t(fs) * 8000, size_t(fs) * 4000},  // frames 11 to 15: half a second
      {250, 500, size_t(fs) * 2000, size_t(fs) * 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    f = SFileOpen(path.c_str(), 0, 0, 0, c.start, c.end, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> part = ReadAll(f, 1000);
    ASSERT_EQ(part.size(), c.bytes);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(c.from)));
    SFileReset(f);
    EXPECT_EQ(ReadAll(f, 3000), part);
    SFileClose(f);
  }
  Messages::Log().clear();
  EXPECT_EQ(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 5, 0, 0, 0, Messages::Take), nullptr);
  ASSERT_FALSE(Messages::Log().empty());
  EXPECT_EQ(Messages::Log()[0].first, "No sound found in the Veld file.");
}

// An AVI file at 25 frames per second with 320 samples of 8 kHz mono sound per frame, the
// samples counting up from `base`.
void WriteAvi(const std::string& path, int16_t base, testavi::Index index, bool rec_lists) {
  testavi::Spec spec;
  spec.sound = true;
  spec.sound_length = 3200;
  spec.index = index;
  spec.rec_lists = rec_lists;
  std::vector<testavi::Chunk> chunks;
  for (int frame = 0; frame < 10; ++frame) {
    chunks.push_back({"00db", testavi::Bytes(144, uint8_t(frame))});
    std::vector<int16_t> samples;
    for (int i = 0; i < 320; ++i) samples.push_back(int16_t(base + frame * 320 + i));
    chunks.push_back({"01wb", Samples16(samples)});
  }
  ASSERT_TRUE(testavi::WriteFile(path, spec, chunks));
}

std::vector<int32_t> Ramp(int32_t from, int32_t count) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < count; ++i) v.push_back(from + i);
  return v;
}

TEST_F(SoundInput, AviSoundStreamsWithRangesAsTimesAndFrames) {
  const struct {
    testavi::Index index;
    bool rec;
  } layouts[] = {{testavi::Index::kIdx1, false}, {testavi::Index::kNone, true}, {testavi::Index::kIdx1Absolute, false}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(int(layout.index));
    const std::string path = dir_ + "/a.avi";
    WriteAvi(path, 0, layout.index, layout.rec);
    SFile* f = SFileOpen((dir_ + "/a").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->kind_name, "AVI");
    EXPECT_EQ(f->kind, SFILE_KIND_AVI);
    EXPECT_EQ(Values(ReadAll(f, 1000), 16), Ramp(0, 3200));
    SFileClose(f);
    // Frames 3 to 4 (80 to 160 ms), then 100 to 150 ms.
    f = SFileOpen(path.c_str(), 0, 0, 0, -3, -4, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Values(ReadAll(f, 98), 16), Ramp(640, 640));
    SFileClose(f);
    f = SFileOpen(path.c_str(), 0, 0, 0, 100, 150, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    uint8_t two[2];
    ASSERT_EQ(SFileGet(f, two, 2), 2);
    SFileReset(f);
    EXPECT_EQ(Values(ReadAll(f), 16), Ramp(800, 400));
    SFileClose(f);
  }
  // A second sound stream is not there.
  EXPECT_EQ(SFileOpen((dir_ + "/a.avi").c_str(), 0, 0, 0, 0, 0, 1, 0, 0, 0, nullptr), nullptr);

  // Two sound streams, interleaved: the track chooses one, from 0.
  testavi::Spec spec;
  spec.sound = true;
  spec.sound_streams = 2;
  spec.sound_length = 640;
  std::vector<testavi::Chunk> chunks;
  for (int frame = 0; frame < 2; ++frame) {
    chunks.push_back({"00db", testavi::Bytes(144, 0)});
    for (int stream = 1; stream <= 2; ++stream) {
      std::vector<int16_t> samples;
      for (int i = 0; i < 320; ++i) samples.push_back(int16_t(stream * 10000 + frame * 320 + i));
      chunks.push_back({"0" + std::to_string(stream) + "wb", Samples16(samples)});
    }
  }
  const std::string two_tracks = dir_ + "/tracks.avi";
  ASSERT_TRUE(testavi::WriteFile(two_tracks, spec, chunks));
  for (int32_t track : {0, 1}) {
    SFile* f = SFileOpen(two_tracks.c_str(), 0, 0, 0, 0, 0, track, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr) << track;
    EXPECT_EQ(Values(ReadAll(f), 16), Ramp((track + 1) * 10000, 640)) << track;
    SFileClose(f);
  }
  EXPECT_EQ(SFileOpen(two_tracks.c_str(), 0, 0, 0, 0, 0, 2, 0, 0, 0, nullptr), nullptr);
}

TEST_F(SoundInput, ListsOfMembersWithFrameRangesAndAStartInsideTheSecond) {
  WriteAvi(dir_ + "/a.avi", 0, testavi::Index::kIdx1, false);
  WriteAvi(dir_ + "/b.avi", 10000, testavi::Index::kIdx1, false);
  WriteAvi(dir_ + "/c.avi", 20000, testavi::Index::kIdx1, false);
  const std::string text = "# three takes\n" + dir_ + "/a.avi /S2 /E3\n" + dir_ + "/b.avi /E2\n" + dir_ +
                           "/c.avi /S5 /E5\n";
  const std::string list = Write("takes.lst", std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<int32_t> all = Ramp(320, 640), b = Ramp(10000, 640), c = Ramp(21280, 320);
  all.insert(all.end(), b.begin(), b.end());
  all.insert(all.end(), c.begin(), c.end());

  SFile* f = SFileOpen(list.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "List");
  EXPECT_EQ(f->total, 1600u * 2);
  EXPECT_EQ(Values(ReadAll(f, 98), 16), all);  // pieces that straddle the members' ends
  SFileReset(f);
  uint8_t some[300];
  ASSERT_EQ(SFileGet(f, some, 300), 300);
  SFileReset(f);
  EXPECT_EQ(Values(ReadAll(f, 1000), 16), all);
  SFileClose(f);

  // 100 ms in: the first member (80 ms) is passed over, the second opens 20 ms in.
  f = SFileOpen(list.c_str(), 0, 0, 0, 100, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Values(ReadAll(f, 1000), 16), std::vector<int32_t>(all.begin() + 800, all.end()));
  SFileClose(f);

  // Converted to 4 kHz 8-bit: the list's output format reaches every member.
  f = SFileOpen(list.c_str(), 4000, 8, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, 800u);
  EXPECT_EQ(ReadAll(f).size(), 800u);
  SFileClose(f);

  // Empty and self-naming lists fail with a message.
  const std::string empty = Write("empty.lst", {'#', '\n'});
  Messages::Log().clear();
  EXPECT_EQ(SFileOpen(empty.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Messages::Take), nullptr);
  ASSERT_FALSE(Messages::Log().empty());
  EXPECT_EQ(Messages::Log().back().first, "No files in the list file.");
  // A list naming itself on many lines, beside a good member, fails at once rather than
  // trying every line at every level of nesting.
  const std::string good = Write("good.wav", Wave(8000, 16, 1, Samples16(std::vector<int16_t>(8, 1))));
  std::string self_text;
  for (int i = 0; i < 20; ++i) self_text += dir_ + "/self.lst\n";
  self_text += good + "\n";
  const std::string self = Write("self.lst", std::vector<uint8_t>(self_text.begin(), self_text.end()));
  Messages::Log().clear();
  EXPECT_EQ(SFileOpen(self.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Messages::Take), nullptr);
  ASSERT_FALSE(Messages::Log().empty());
  EXPECT_EQ(Messages::Log().back().first, "Error opening the audio input file.");
}

TEST_F(SoundInput, RepeatedListLines) {
  std::vector<int16_t> ramp;
  for (int16_t v = 1; v <= 16; ++v) ramp.push_back(v);  // 2 ms at 8 kHz
  const std::string one = Write("one.wav", Wave(8000, 16, 1, Samples16(ramp)));
  const std::string none = Write("none.wav", Wave(8000, 16, 1, {}));
  const std::string text = none + " /L2000000000\n" + one + " /L3\n";
  const std::string list = Write("again.lst", std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<int32_t> thrice;
  for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), ramp.begin(), ramp.end());

  // Each line is measured once however often it repeats; the empty member's repeats are
  // passed over without opening it two thousand million times.
  SFile* f = SFileOpen(list.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, 3u * 32);
  EXPECT_EQ(Values(ReadAll(f), 16), thrice);
  SFileClose(f);

  // 5 ms in: two whole repeats (4 ms) are passed over, the third opens 1 ms in.
  f = SFileOpen(list.c_str(), 0, 0, 0, 5, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Values(ReadAll(f), 16), std::vector<int32_t>(thrice.begin() + 40, thrice.end()));
  SFileClose(f);

  // A member that cannot be opened takes its repeats with it, and so does a run of no names
  // (runs only count upwards).
  const std::string lost = dir_ + "/missing.wav /L2000000000\n" + dir_ + "/r?.wav*3-1 /L2000000000\n" + one + "\n";
  f = SFileOpen(Write("lost.lst", std::vector<uint8_t>(lost.begin(), lost.end())).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Values(ReadAll(f), 16), std::vector<int32_t>(ramp.begin(), ramp.end()));
  SFileClose(f);

  // A member that opens but delivers nothing (its header promises sound its file lacks) also
  // takes its repeats with it when it is read.
  testavi::Spec silent;
  silent.sound = true;
  silent.sound_length = 3200;
  ASSERT_TRUE(testavi::WriteFile(dir_ + "/silent.avi", silent, {{"00db", testavi::Bytes(144, 0)}}));
  const std::string hollow = dir_ + "/silent.avi /L2000000000\n" + one + "\n";
  f = SFileOpen(Write("hollow.lst", std::vector<uint8_t>(hollow.begin(), hollow.end())).c_str(), 0, 0, 0, 0, 0, 0, 0,
                0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Values(ReadAll(f), 16), std::vector<int32_t>(ramp.begin(), ramp.end()));
  SFileClose(f);

  // A numbered run repeated a thousand million times is measured once; reading goes through
  // the run again and again.
  Write("r1.wav", Wave(8000, 16, 1, Samples16(ramp)));
  Write("r2.wav", Wave(8000, 16, 1, Samples16(ramp)));
  const std::string runs = dir_ + "/r?.wav*1-2 /L1000000000\n";
  f = SFileOpen(Write("runs.lst", std::vector<uint8_t>(runs.begin(), runs.end())).c_str(), 0, 0, 0, 0, 0, 0, 0, 0,
                0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, uint64_t{64} * 1000000000);
  std::vector<uint8_t> some(200);
  ASSERT_EQ(SFileGet(f, some.data(), 200), 200);  // three times r1 and r2, then r1 begins again
  std::vector<int32_t> want;
  for (int i = 0; i < 6; ++i) want.insert(want.end(), ramp.begin(), ramp.end());
  want.insert(want.end(), ramp.begin(), ramp.begin() + 4);
  EXPECT_EQ(Values(some, 16), want);
  SFileClose(f);
}

TEST_F(SoundInput, NumberedPatternsCountUpwards) {
  for (int i = 1; i <= 3; ++i) {
    std::vector<int16_t> v = {int16_t(i), int16_t(i * 10)};
    Write("take0" + std::to_string(i) + ".wav", Wave(8000, 16, 1, Samples16(v)));
  }
  const struct {
    const char* suffix;
    std::vector<int32_t> expected;
  } cases[] = {{"*2-3", {2, 20, 3, 30}},
               {"*2", {2, 20}},
               {"*1-3", {1, 10, 2, 20, 3, 30}},
               // The run ends at the first missing member instead of trying every number.
               {"*2-2000000000", {2, 20, 3, 30}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    SFile* f = SFileOpen((dir_ + "/take??.wav" + c.suffix).c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Values(ReadAll(f), 16), c.expected);
    SFileClose(f);
  }
  EXPECT_EQ(SFileOpen((dir_ + "/take??.wav*3-1").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
}

TEST_F(SoundInput, WaveFilesOpenAsTheSoundOnlyGraphicsKind) {
  const std::string path = Write("g.wav", Wave(8000, 16, 1, Samples16(std::vector<int16_t>(8000, 0))));
  GFile* g = GFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536, 0, 256, 0, 0, 0, "", nullptr,
                       nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, GFILE_KIND_SOUND_ONLY);
  EXPECT_STREQ(g->kind_name, "Sound-only");
  EXPECT_EQ(g->total_frames, 16);  // one second at 15 frames a second, plus one
  EXPECT_EQ(g->has_sound, 1);
  GFileClose(g);
}

}  // namespace
