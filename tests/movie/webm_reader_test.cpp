// The WebM / Matroska readers, and the compressed codecs of both containers, on clips made
// by the Debian encoder tools (VP8, VP9 and AV1 pictures; lossless where the codec has it,
// so that every pixel can be checked) and by the test writers (Opus and Vorbis sound, VP9,
// AV1 and Opus in QuickTime files).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/tovutil_qt.h"
#include "input/movie/ds_reader.h"
#include "tests/movie/mkv_writer.h"
#include "tests/movie/movie_sources.h"
#include "tests/movie/qt_writer.h"
#include "tests/support/temp_files.h"

namespace {

using namespace moviesrc;

// Movie clips are made from a known picture sequence and known tones, read back through the WebM
// and QuickTime readers, and compared with their source. The fixture writes the raw pictures to a
// temporary directory for each test, and Encode runs an external tool over them, so the video
// parts are left out where the tool is missing. The sound tracks come from the test writers and
// need no tool. Lossless pictures must match exactly, and other material has to stay within an
// error bound. The last test feeds cut and altered files to the same readers.
uint32_t At(const uint8_t* pixels, int pitch, int x, int y) {
  uint32_t v;
  std::memcpy(&v, pixels + size_t(y) * size_t(pitch) + size_t(x) * 4, 4);
  return v;
}

// Mismatching pixels against the source frame (0 for a lossless codec), or with a tolerance
// the mean channel error.
double FrameError(const uint8_t* pixels, int pitch, int f, bool exact) {
  double sum = 0;
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The top byte is forced to 0xFF, so whatever the reader leaves there cannot count as a
      // mismatch.
      const uint32_t got = At(pixels, pitch, x, y) | 0xFF000000u, want = Expected(f, x, y);
      wrong += got != want;
      for (int c = 0; c < 3; ++c) sum += std::abs(int((got >> (8 * c)) & 0xFF) - int((want >> (8 * c)) & 0xFF));
    }
  // The exact result is a count of wrong pixels, the other an average in channel levels from 0 to
  // 255.
  return exact ? wrong : sum / (kWidth * kHeight * 3);
}

// The frames of an IVF file as a VP9 track, frame i at i x num / den milliseconds.
mkvw::Track Vp9Track(const std::string& ivf, int64_t num, int64_t den) {
  mkvw::Track v;
  v.codec = "V_VP9";
  v.width = kWidth;
  v.height = kHeight;
  const std::vector<mkvw::Bytes> frames = mkvw::ReadIvf(ivf);
  // Multiplying before dividing keeps rounding from adding up: with 1000 / 30 the frames fall at
  // 0, 33, 66 and 100 ms. Only the first is flagged true.
  for (size_t i = 0; i < frames.size(); ++i) v.frames.push_back({frames[i], int64_t(i) * num / den, i == 0});
  return v;
}

class WebmReader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteY4m(dir_.File("in.y4m"))); }
  // Encodes the source with a tool; empty (the test is skipped) when the tool is missing.
  std::string Encode(const char* tool, const std::string& args, const char* out) {
    if (!HaveTool(tool)) return "";
    const std::string path = dir_.File(out);
    EXPECT_TRUE(moviesrc::Run(std::string(tool) + " -q --passes=1 " + args + " -o " + path + " " + dir_.File("in.y4m")));
    return path;
  }
  testsupport::TempDir dir_{"webm"};
};

// Reads all twelve frames in sequence, then jumps back to 3 and 0, ahead to 11 and back to 5, and
// ends with one more step in sequence.
const std::vector<int> kOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3, 0, 11, 5, 6};

TEST_F(WebmReader, VideoCodecsFrameByFrameAndSeeking) {
  struct Case {
    const char* tool;
    const char* args;
    bool exact;
  };
  // VP8 has no lossless mode, so it is held to a tolerance. A key frame distance of 100 exceeds
  // the clip's length, so a jump there may have to decode from far back; 5 gives VP8 nearer
  // starting points.
  const Case cases[] = {
      {"vpxenc", "--codec=vp9 --lossless=1 --kf-max-dist=100", true},
      {"vpxenc", "--codec=vp8 --end-usage=q --cq-level=0 --min-q=0 --max-q=0 --kf-max-dist=5", false},
      {"aomenc", "--lossless=1 --cpu-used=8 --kf-max-dist=100", true},
  };
  for (const Case& c : cases) {
    const std::string path = Encode(c.tool, c.args, "clip.webm");
    // A missing tool drops only its own case; the others still run.
    if (path.empty()) continue;
    input::DSVideoReader* r = input::DSFileOpen(path.c_str());
    ASSERT_NE(r, nullptr) << c.args;
    EXPECT_EQ(r->width, kWidth);
    EXPECT_EQ(r->height, kHeight);
    EXPECT_EQ(r->bits, 32);
    EXPECT_EQ(r->frame_count, kFrames);
    EXPECT_EQ(r->rate_num, 30) << c.args;
    EXPECT_EQ(r->rate_den, 1);
    EXPECT_EQ(r->next_frame, 0);
    EXPECT_EQ(r->has_audio, 0);
    for (int f : kOrder) {
      // The caller picks the frame by setting next_frame, and a successful read leaves it one
      // further on.
      r->next_frame = f;
      ASSERT_EQ(input::DSFileGet(r), 1);
      EXPECT_EQ(r->next_frame, f + 1);
      const double e = FrameError(r->pixels, r->row_step, f, c.exact);
      if (c.exact) EXPECT_EQ(e, 0) << c.args << " frame " << f;
      else EXPECT_LT(e, 4) << c.args << " frame " << f;
    }
    input::DSFileClose(r);
  }
}

TEST_F(WebmReader, Vp9AndAv1InQuickTimeFiles) {
  struct Case {
    const char* tool;
    const char* args;
    const char* format;
  };
  // IVF holds the bare compressed frames, which are then wrapped as the samples of an MP4 file
  // under the format code given here.
  const Case cases[] = {{"vpxenc", "--codec=vp9 --lossless=1 --kf-max-dist=6 --ivf", "vp09"},
                        {"aomenc", "--lossless=1 --cpu-used=8 --kf-max-dist=6 --ivf", "av01"}};
  for (const Case& c : cases) {
    const std::string ivf = Encode(c.tool, c.args, "clip.ivf");
    if (ivf.empty()) continue;
    qtw::Movie m;
    m.has_video = true;
    m.video.format = c.format;
    m.video.width = kWidth;
    m.video.height = kHeight;
    m.video.samples = mkvw::ReadIvf(ivf);
    ASSERT_EQ(int(m.video.samples.size()), kFrames);
    // QuickTime sync tables count samples from 1, so this lists the first frame alone, even though
    // the encoder may place key frames at most 6 apart.
    m.video.sync = {1};
    const std::string path = dir_.File("clip.mp4");
    qtw::SaveFile(path, qtw::Write(m));
    QTFile* q = QTFileOpen(path.c_str(), 0, 0, nullptr);
    ASSERT_NE(q, nullptr) << c.format;
    EXPECT_EQ(q->frame_count, kFrames);
    for (int f : kOrder) {
      QTFileGoto(q, f);
      QTFileGet(q);
      EXPECT_EQ(FrameError(q->pixels, q->pitch, f, true), 0) << c.format << " frame " << f;
    }
    QTFileClose(q);
  }
}

TEST_F(WebmReader, OpusAndVorbisSoundAgainstTheirSource) {
  const std::vector<int16_t> tones48 = Tones(48000, 48000), tones44 = Tones(44100, 44100);
  // An empty path here only leaves the video track out of the files below; the sound is still
  // checked.
  const std::string vp9 = Encode("vpxenc", "--codec=vp9 --lossless=1 --ivf", "clip.ivf");
  for (int codec = 0; codec < 2; ++codec) {
    const std::vector<int16_t>& src = codec ? tones44 : tones48;
    // Codec 0 is Opus at 48000 Hz and codec 1 is Vorbis at 44100 Hz, each in stereo.
    std::vector<mkvw::Track> tracks = {codec ? mkvw::EncodeVorbis(src, 2, 44100) : mkvw::EncodeOpus(src, 2)};
    if (!vp9.empty()) tracks.push_back(Vp9Track(vp9, 1000, 30));
    const std::string path = dir_.File("sound.webm");
    qtw::SaveFile(path, mkvw::Write(tracks, 1000));
    input::DSSoundReader* s = input::DSSFileOpen(path.c_str());
    ASSERT_NE(s, nullptr) << codec;
    EXPECT_EQ(s->rate, codec ? 44100 : 48000);
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->bits, 16);
    // Opus: exactly the frames encoded (the padding after them is counted, as the container
    // gives no end trim); Vorbis: the frames of the encoded blocks.
    EXPECT_GE(s->total_bytes, src.size() * 2) << codec;
    // A stereo 16-bit sample frame takes 4 bytes, so the codec may add fewer than 2048 frames, or
    // 8192 bytes, to the source.
    EXPECT_LT(s->total_bytes, src.size() * 2 + 4 * 2048) << codec;
    std::vector<int16_t> got(src.size());
    EXPECT_EQ(input::DSSFileGet(s, got.data(), int32_t(got.size() * 2)), int32_t(got.size() * 2));
    EXPECT_GT(Snr(src, got), 20) << codec;
    // Past the end: the whole request, as silence.
    std::vector<int16_t> tail(40000, 1);
    EXPECT_EQ(input::DSSFileGet(s, tail.data(), 80000), 80000);
    // The buffer was filled with ones, so a zero at its end was written by the reader. The request
    // of 80000 bytes is far more than the padding that can remain, so it must run past the end.
    EXPECT_EQ(tail.back(), 0);
    EXPECT_EQ(s->ended, 1);
    input::DSSFileReset(s);
    EXPECT_EQ(s->ended, 0);
    std::vector<int16_t> again(got.size());
    input::DSSFileGet(s, again.data(), int32_t(again.size() * 2));
    // Equal samples, not merely similar ones, show that the reset takes decoding back to the same
    // starting state.
    EXPECT_EQ(again, got) << codec;
    input::DSSFileClose(s);
    if (!vp9.empty()) {
      input::DSVideoReader* r = input::DSFileOpen(path.c_str());
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->has_audio, 1);
      input::DSFileClose(r);
    }
  }
}

TEST_F(WebmReader, OpusInQuickTimeFromATime) {
  const std::vector<int16_t> src = Tones(48000, 48000);
  mkvw::Bytes dops;
  const mkvw::Track t = mkvw::EncodeOpus(src, 2, &dops);
  qtw::Movie m;
  qtw::SoundTrack s;
  s.format = "Opus";
  s.channels = 2;
  s.rate = 48000;
  // The encoder fills dops with the Opus setup data, which the QuickTime sample description
  // carries in this box.
  s.extension = qtw::MakeBox("dOps", dops);
  for (const mkvw::Frame& f : t.frames) s.packets.push_back(f.data);
  m.sounds = {s};
  const std::string path = dir_.File("opus.mp4");
  qtw::SaveFile(path, qtw::Write(m));
  QTSFile* q = QTSFileOpen(path.c_str(), 0, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->sample_rate, 48000);
  EXPECT_EQ(q->bits, 16);
  EXPECT_EQ(q->channels, 2);
  // The times go forward and then back, so the last one needs a real backward seek. Each read
  // takes 9600 samples, which is 4800 stereo frames or 100 ms.
  for (int ms : {0, 500, 250}) {
    QTSFileGoto(q, ms);
    std::vector<int16_t> got(9600);
    EXPECT_EQ(QTSFileGet(q, got.data(), int32_t(got.size() * 2)), int32_t(got.size() * 2));
    // At 48 frames a millisecond, 500 ms is compared from source frame 24000.
    EXPECT_GT(Snr(src, got, size_t(ms) * 48), 20) << ms;
  }
  QTSFileClose(q);
}

// Every cut of a clip and flipped bytes through its headers: opens fail or read safely.
TEST_F(WebmReader, DamagedFilesStayInside) {
  const std::vector<int16_t> src = Tones(48000, 4800);
  std::vector<mkvw::Track> tracks = {mkvw::EncodeOpus(src, 2), mkvw::EncodeVorbis(src, 2, 48000)};
  const std::string vp9 = Encode("vpxenc", "--codec=vp9 --lossless=1 --ivf", "clip.ivf");
  if (!vp9.empty()) tracks.insert(tracks.begin(), Vp9Track(vp9, 33, 1));
  const mkvw::Bytes good = mkvw::Write(tracks, 100);
  const std::string path = dir_.File("bad.webm");
  // Opening may be refused, and the results of reads are ignored: the files pass if the readers
  // return without crashing. Each call overwrites the same path, so both readers must be closed
  // before the next one.
  auto exercise = [&](const mkvw::Bytes& bytes) {
    qtw::SaveFile(path, bytes);
    if (input::DSVideoReader* r = input::DSFileOpen(path.c_str())) {
      for (int f : {0, 3, 1, 11}) {
        r->next_frame = f;
        input::DSFileGet(r);
      }
      input::DSFileClose(r);
    }
    if (input::DSSoundReader* s = input::DSSFileOpen(path.c_str())) {
      std::vector<uint8_t> buf(8192);
      input::DSSFileGet(s, buf.data(), int32_t(buf.size()));
      input::DSSFileReset(s);
      input::DSSFileGet(s, buf.data(), int32_t(buf.size()));
      input::DSSFileClose(s);
    }
  };
  // About 150 cuts are spread over the file, starting with an empty one; a 30000-byte clip is cut
  // every 200 bytes. The minimum step of 1 keeps the loop moving for a tiny file.
  for (size_t cut = 0; cut < good.size(); cut += std::max<size_t>(good.size() / 150, 1))
    exercise(mkvw::Bytes(good.begin(), good.begin() + long(cut)));
  for (size_t i = 0; i < std::min<size_t>(good.size(), 600); ++i) {
    mkvw::Bytes bad = good;
    // XOR with a nonzero value changes the byte whatever it held, for example 0x1A to 0x40. The
    // copy is taken afresh, so one byte is wrong at a time.
    bad[i] ^= 0x5A;
    exercise(bad);
  }
  // An intact file of another format and a path that does not exist must both give null.
  EXPECT_EQ(input::DSFileOpen(dir_.File("in.y4m").c_str()), nullptr);
  EXPECT_EQ(input::DSSFileOpen(dir_.File("missing.webm").c_str()), nullptr);
}

}  // namespace
