// The QuickTime readers on movies written by the test writer: every uncompressed and
// still-picture video format and every uncompressed sound coding read back against the
// values written, frames by number, sound from a time, and damaged or refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "include/tovutil_qt.h"
#include "input/movie/yuv.h"
#include "tests/support/picture_bytes.h"
#include "tests/movie/qt_writer.h"
#include "tests/support/temp_files.h"

namespace {

using qtw::Bytes;

// A plain function serves as the message callback and has nowhere else to put its text, so the
// messages land in this global. It outlives each test, and the fixture's SetUp empties it.
std::vector<std::string> g_messages;
int32_t Collect(const char* text, int32_t kind) {
  // The kind goes in front of the text, so a message of kind 4 is stored as "4:..." and a test can
  // check kind and wording in one string.
  g_messages.push_back(std::to_string(kind) + ":" + text);
  return 0;
}

// Frame n of a raw 24-bit movie: a colour that tells frames and positions apart.
uint32_t RawColour(int n, int x, int y) {
  // Red carries the frame, green the column and blue the row. Frame 2 at (4, 2) gives 80, 64 and
  // 32, or 0xFF504020. Columns and rows repeat from 16 on, so clips must stay smaller than that
  // for positions to differ.
  return 0xFF000000u | (uint32_t(n * 40 & 0xFF) << 16) | (uint32_t(x * 16 & 0xFF) << 8) | uint32_t(y * 16 & 0xFF);
}

Bytes RawFrame(int n, int w, int h) {
  Bytes b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = RawColour(n, x, y);
      // Red, green, blue with no row padding, so a 5 x 3 frame takes 45 bytes, the size the first
      // test expects in last_frame_size.
      b.push_back(uint8_t(c >> 16));
      b.push_back(uint8_t(c >> 8));
      b.push_back(uint8_t(c));
    }
  return b;
}

uint32_t Pixel(const QTFile* q, int x, int y) {
  uint32_t v;
  // Rows are stepped by pitch, not by width * 4, since a reader may pad them. The copy reads the
  // four bytes as one host-order word without asking for alignment, to be compared with 0xAARRGGBB
  // constants.
  std::memcpy(&v, q->pixels + size_t(y) * size_t(q->pitch) + size_t(x) * 4, 4);
  return v;
}

class QtReader : public ::testing::Test {
 protected:
  void SetUp() override { g_messages.clear(); }
  std::string Save(const qtw::Movie& m, const char* name = "clip.mov") {
    const std::string path = dir_.File(name);
    // EXPECT, not ASSERT, because ASSERT macros return without a value and so can't be used in a
    // function that returns the path.
    EXPECT_TRUE(qtw::SaveFile(path, qtw::Write(m)));
    return path;
  }
  qtw::Movie RawMovie(int frames, int w, int h) {
    qtw::Movie m;
    m.has_video = true;
    m.video.width = w;
    m.video.height = h;
    for (int i = 0; i < frames; ++i) m.video.samples.push_back(RawFrame(i, w, h));
    return m;
  }
  testsupport::TempDir dir_{"qtreader"};
};

TEST_F(QtReader, RawFramesByNumberWithRateAndSeeking) {
  // Both layouts are read, since the chunk offsets shift by the size of the movie box when it
  // comes before the sample data.
  for (bool moov_first : {false, true}) {
    qtw::Movie m = RawMovie(6, 5, 3);
    m.moov_first = moov_first;
    // The path string is a temporary that lives until the end of this full expression, long enough
    // for the open call but not for keeping its pointer afterwards.
    QTFile* q = QTFileOpen(Save(m).c_str(), 0, 0, Collect);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->width, 5);
    EXPECT_EQ(q->height, 3);
    EXPECT_EQ(q->bits, 32);
    EXPECT_GE(q->pitch, 20);
    EXPECT_EQ(q->frame_count, 6);
    EXPECT_EQ(q->rate_num, 30);  // 600 units a second, 20 a frame
    EXPECT_EQ(q->rate_den, 1);
    EXPECT_EQ(q->has_sound, 0);
    // The order mixes following frames, a skip ahead, steps back and a return to frame 0, so a
    // reader that only moves forward or keeps a stale frame would fail.
    for (int f : {0, 1, 2, 5, 3, 0, 4}) {
      QTFileGoto(q, f);
      EXPECT_EQ(QTFileGet(q), 0);
      EXPECT_EQ(Pixel(q, 0, 0), RawColour(f, 0, 0)) << "frame " << f;
      EXPECT_EQ(Pixel(q, 4, 2), RawColour(f, 4, 2)) << "frame " << f;
      EXPECT_EQ(q->last_frame_size, 45u);
    }
    // Without a goto the frames follow on.
    QTFileGoto(q, 1);
    // The first get delivers frame 1 and moves on, so the second has to deliver frame 2.
    QTFileGet(q);
    QTFileGet(q);
    EXPECT_EQ(Pixel(q, 1, 1), RawColour(2, 1, 1));
    QTFileClose(q);
  }
}

TEST_F(QtReader, UntimedMovieUsesTheCallersRate) {
  qtw::Movie m = RawMovie(3, 2, 2);
  // The sample deltas are written as 0 while the track keeps its length of 3 x 20 units, which
  // leaves the movie's duration as the only timing in the file.
  m.video.timed = false;
  const std::string path = Save(m);
  // The movie header still says 3 x 20 / 600 s = 0.1 s: at 15 a second that is one frame, at
  // 60 a second six.
  QTFile* q = QTFileOpen(path.c_str(), 0, 0, nullptr);
  ASSERT_NE(q, nullptr);
  // With 0, 0 passed as the rate, the reader is expected to fall back to 15 a second.
  EXPECT_EQ(q->rate_num, 15);
  EXPECT_EQ(q->rate_den, 1);
  QTFileClose(q);
  q = QTFileOpen(path.c_str(), 60, 1, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->frame_count, 6);
  QTFileGoto(q, 5);
  QTFileGet(q);
  // Six frames are spread over three samples, two for each, so frame 5 shows the last sample,
  // number 2.
  EXPECT_EQ(Pixel(q, 0, 0), RawColour(2, 0, 0));
  QTFileClose(q);
}

// Packed formats: every pixel of a row from known sample values.
TEST_F(QtReader, PackedSampleFormats) {
  struct Case {
    const char* format;
    int depth;
    Bytes row;        // two pixels
    uint32_t first, second;
  };
  // The 32-bit bytes are alpha, red, green, blue, and the 16-bit pixels are big-endian 1-5-5-5, so
  // 0x7C00 is full red. In "2vuy" the order is U, Y, V, Y with the chroma shared by both pixels;
  // "yuv2" puts Y first and stores chroma signed, hence the 0x80 flip, which turns 90 into 218.
  const Case cases[] = {
      {"raw ", 32, {0x80, 10, 20, 30, 0xFF, 40, 50, 60}, 0x800A141Eu, 0xFF28323Cu},
      {"raw ", 16, {0x7C, 0x00, 0x03, 0xE0}, 0xFFFF0000u, 0xFF00FF00u},
      {"raw ", 40, {0x00, 0xFF}, 0xFF000000u, 0xFFFFFFFFu},
      {"2vuy", 24, {128, 235, 128, 16}, input::YuvPixel(235, 128, 128), input::YuvPixel(16, 128, 128)},
      {"2vuy", 24, {90, 81, 240, 145}, input::YuvPixel(81, 90, 240), input::YuvPixel(145, 90, 240)},
      {"yuv2", 24, {81, 90 ^ 0x80, 145, 240 ^ 0x80}, input::YuvPixel(81, 90, 240), input::YuvPixel(145, 90, 240)},
  };
  for (const Case& c : cases) {
    qtw::Movie m;
    m.has_video = true;
    m.video.format = c.format;
    m.video.depth = c.depth;
    m.video.width = 2;
    m.video.height = 2;
    Bytes frame = c.row;
    // The row is written twice and the checks read row 1, so a wrong length for the source rows
    // shows up as wrong colours.
    frame.insert(frame.end(), c.row.begin(), c.row.end());
    m.video.samples = {frame};
    QTFile* q = QTFileOpen(Save(m).c_str(), 0, 0, nullptr);
    ASSERT_NE(q, nullptr) << c.format << " " << c.depth;
    QTFileGet(q);
    EXPECT_EQ(Pixel(q, 0, 1), c.first) << c.format << " " << c.depth;
    EXPECT_EQ(Pixel(q, 1, 1), c.second) << c.format << " " << c.depth;
    // Only the 32-bit raw format brings its own alpha, as the 0x80 in its first pixel shows; the
    // others are expected to come out opaque.
    EXPECT_EQ(q->source_32bit, c.depth == 32 ? 1 : 0);
    QTFileClose(q);
  }
  // The YUV expectations above come from YuvPixel itself, so this checks the conversion on its
  // own: luma 235 with neutral chroma has to give nearly full white.
  EXPECT_NEAR(double(input::YuvPixel(235, 128, 128) & 0xFF), 255, 1);
}

TEST_F(QtReader, JpegAndPngSamples) {
  // Smooth colours, which JPEG keeps close even with its chroma halved; the second frame
  // their negative.
  std::vector<uint8_t> a(16 * 8 * 3), b(a.size());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* px = &a[(size_t(y) * 16 + size_t(x)) * 3];
      px[0] = uint8_t(40 + 8 * x);
      px[1] = uint8_t(60 + 12 * y);
      px[2] = uint8_t(200 - 4 * x - 4 * y);
    }
  // The negative differs strongly from the first picture in most places, so a reader that returns
  // the wrong frame can't stay within the JPEG tolerance.
  for (size_t i = 0; i < a.size(); ++i) b[i] = uint8_t(255 - a[i]);
  for (const char* format : {"jpeg", "mjpa", "png "}) {
    qtw::Movie m;
    m.has_video = true;
    m.video.format = format;
    m.video.width = 16;
    m.video.height = 8;
    const bool png = format[0] == 'p';
    m.video.samples = {png ? testsupport::PngBytes(a.data(), 16, 8, PNG_FORMAT_RGB)
                           : testsupport::JpegBytes(a.data(), 16, 8, 3, 100),
                       png ? testsupport::PngBytes(b.data(), 16, 8, PNG_FORMAT_RGB)
                           : testsupport::JpegBytes(b.data(), 16, 8, 3, 100)};
    QTFile* q = QTFileOpen(Save(m).c_str(), 0, 0, nullptr);
    ASSERT_NE(q, nullptr) << format;
    // The second frame is read first, so the seek has to find a picture that isn't at the start of
    // the data.
    for (int f : {1, 0}) {
      QTFileGoto(q, f);
      QTFileGet(q);
      const std::vector<uint8_t>& src = f ? b : a;
      // PNG exactly; JPEG (with its chroma halved) close on average.
      int worst = 0, sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
          const uint32_t p = Pixel(q, x, y);
          const uint8_t* s = &src[(size_t(y) * 16 + size_t(x)) * 3];
          for (int c = 0; c < 3; ++c) {
            // The shift picks red, green and blue in turn (16, 8, 0) to match the byte order of
            // the source picture.
            const int d = std::abs(int((p >> (16 - 8 * c)) & 0xFF) - s[c]);
            worst = std::max(worst, d);
            sum += d;
          }
        }
      if (png) EXPECT_EQ(worst, 0) << format << " frame " << f;
      else EXPECT_LE(sum / (16 * 8 * 3), 4) << format << " frame " << f;
    }
    QTFileClose(q);
  }
}

TEST_F(QtReader, RefusedFormatIsNamed) {
  // The samples are still raw pixels and only the format code changes, so the refusal has to come
  // from the code in the description.
  qtw::Movie m = RawMovie(1, 2, 2);
  m.video.format = "avc1";
  EXPECT_EQ(QTFileOpen(Save(m).c_str(), 0, 0, Collect), nullptr);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("4:"), std::string::npos);
  EXPECT_NE(g_messages[0].find("'avc1'"), std::string::npos);

  qtw::Movie s;
  s.sounds.push_back({});
  s.sounds[0].format = "alac";
  s.sounds[0].pcm.assign(400, 0);
  // Without clearing, the video refusal would still be counted and the check for exactly one
  // message would fail.
  g_messages.clear();
  EXPECT_EQ(QTSFileOpen(Save(s, "s.mov").c_str(), 0, Collect), nullptr);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("'alac'"), std::string::npos);
}

// Sixteen-bit values written in each coding read back as the same 16-bit samples.
TEST_F(QtReader, SoundCodings) {
  // Zero, small values of both signs and both ends of the range: mistakes in sign, byte order,
  // rounding or clipping each change at least one of them.
  const int16_t values[] = {0, 1000, -1000, 32767, -32768, 12345, -2, 77};
  struct Case {
    const char* format;
    int bits, version;
    uint32_t flags;
  };
  const Case cases[] = {{"twos", 16, 0, 0}, {"sowt", 16, 0, 0}, {"in24", 24, 1, 0}, {"fl32", 32, 1, 0},
                        {"lpcm", 16, 2, 4}, {"lpcm", 24, 2, 6}, {"lpcm", 32, 2, 1}, {"lpcm", 64, 2, 3}};
  for (const Case& c : cases) {
    qtw::SoundTrack t;
    t.format = c.format;
    t.bits = c.bits;
    t.version = c.version;
    t.lpcm_flags = c.flags;
    t.channels = 2;
    t.rate = 8000;
    // Eight values make four stereo frames, stored as chunks of three and one, so a single read
    // has to cross a chunk boundary.
    t.frames_per_chunk = 3;
    // The first three codings are big-endian by definition, while for "lpcm" bit 2 of the flags
    // decides. "sowt" has no flags set and stays little-endian.
    const bool big = std::string(c.format) == "twos" || std::string(c.format) == "in24" ||
                     std::string(c.format) == "fl32" || (c.flags & 2);
    const bool fl = std::string(c.format) == "fl32" || (c.flags & 1);
    for (int16_t v : values) {
      uint8_t b[8];
      const int n = c.bits / 8;
      if (fl && n == 4) {
        // Dividing by 32768 is exact in a float for each 16-bit value, with -32768 becoming -1.0,
        // so the values read back can be required to match exactly.
        const float f = float(v) / 32768.0f;
        uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int i = 0; i < 4; ++i) b[i] = uint8_t(u >> (8 * i));
      } else if (fl) {
        const double d = double(v) / 32768.0;
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
      } else {
        // The value goes into the top 16 bits of the wider sample: 1000 in 24 bits is 0x03E800.
        // The conversion to unsigned comes before the shift so that negative values keep their
        // two's complement bits.
        const uint32_t u = uint32_t(int32_t(v)) << (c.bits - 16);
        for (int i = 0; i < n; ++i) b[i] = uint8_t(u >> (8 * i));
      }
      // The bytes were produced lowest first, so big-endian codings only need the n bytes used
      // turned around.
      if (big) std::reverse(b, b + n);
      t.pcm.insert(t.pcm.end(), b, b + n);
    }
    qtw::Movie m;
    m.sounds = {t};
    QTSFile* s = QTSFileOpen(Save(m, "s.mov").c_str(), 0, nullptr);
    ASSERT_NE(s, nullptr) << c.format << c.bits;
    EXPECT_EQ(s->sample_rate, 8000);
    EXPECT_EQ(s->bits, 16);
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->bytes_per_frame, 4);
    EXPECT_EQ(s->total_bytes, 16u);
    int16_t out[8] = {};
    // The count is in bytes: 100 are asked for, but four frames of four bytes are left, so 16 come
    // back.
    EXPECT_EQ(QTSFileGet(s, out, 100), 16);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], values[i]) << c.format << c.bits << " sample " << i;
    QTSFileClose(s);
  }
}

TEST_F(QtReader, SoundFromATimeTrackNumbersAndSilence) {
  // Two tracks: 8-bit unsigned mono, then 16-bit; one second each at 1000 Hz.
  qtw::Movie m = RawMovie(2, 2, 2);
  qtw::SoundTrack a;
  a.format = "raw ";
  a.channels = 1;
  a.bits = 8;
  a.rate = 1000;
  // The read of 100 samples from position 250 runs over the chunk boundary at 300.
  a.frames_per_chunk = 300;
  for (int i = 0; i < 1000; ++i) a.pcm.push_back(uint8_t(i));
  qtw::SoundTrack b;
  b.format = "sowt";
  b.channels = 1;
  b.rate = 1000;
  for (int i = 0; i < 1000; ++i) {
    b.pcm.push_back(uint8_t(i));
    b.pcm.push_back(uint8_t(i >> 8));
  }
  m.sounds = {a, b};
  const std::string path = Save(m);
  QTFile* v = QTFileOpen(path.c_str(), 0, 0, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->has_sound, 1);
  QTFileClose(v);

  // Track numbers count from 1, and 0 picks the first sound track too, so both rounds must give
  // the same 8-bit sound.
  for (int track : {0, 1}) {
    QTSFile* s = QTSFileOpen(path.c_str(), track, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bits, 8);
    EXPECT_EQ(s->total_bytes, 1000u);
    EXPECT_EQ(s->video_rate_num, 30);
    EXPECT_EQ(s->video_rate_den, 1);
    // At 1000 Hz a millisecond is one sample, so position 250 is sample 250. Sample 349 was stored
    // modulo 256, as 93.
    QTSFileGoto(s, 250);
    uint8_t out[1000];
    EXPECT_EQ(QTSFileGet(s, out, 100), 100);
    EXPECT_EQ(out[0], uint8_t(250));
    EXPECT_EQ(out[99], uint8_t(349));
    QTSFileGoto(s, 999);
    EXPECT_EQ(QTSFileGet(s, out, 100), 1);
    // Past the end: 16 bytes of silence.
    EXPECT_EQ(QTSFileGet(s, out, 100), 16);
    // Unsigned 8-bit sound has its zero level at 0x80, so silence is that value and not 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0x80);
    QTSFileClose(s);
  }
  QTSFile* s = QTSFileOpen(path.c_str(), 2, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bits, 16);
  QTSFileGoto(s, 500);
  int16_t w[2];
  EXPECT_EQ(QTSFileGet(s, w, 4), 4);
  EXPECT_EQ(w[0], 500);
  EXPECT_EQ(w[1], 501);
  QTSFileClose(s);
  // The movie has two sound tracks, so asking for a third must fail instead of falling back to
  // another.
  EXPECT_EQ(QTSFileOpen(path.c_str(), 3, nullptr), nullptr);
  TOVQTShutdown();
}

// Damage: every cut of a small movie, and every byte of its tables flipped, opens or fails
// without reading outside the file; what opens can be read through.
TEST_F(QtReader, DamagedFilesStayInside) {
  qtw::Movie m = RawMovie(3, 3, 2);
  qtw::SoundTrack s;
  s.format = "twos";
  s.pcm.assign(64, 7);
  s.frames_per_chunk = 5;
  m.sounds = {s};
  const Bytes good = qtw::Write(m);
  const std::string path = dir_.File("bad.mov");
  // The contents read aren't compared, since damage may change them; a round passes by coming to
  // its end. The file is rewritten for each round, so both readers are closed before the next.
  auto exercise = [&](const Bytes& bytes) {
    qtw::SaveFile(path, bytes);
    if (QTFile* q = QTFileOpen(path.c_str(), 0, 0, nullptr)) {
      // A damaged table can claim a huge number of frames, so the loop stops after five.
      for (int f = 0; f < std::min(q->frame_count, 5); ++f) QTFileGet(q);
      QTFileGoto(q, 0);
      QTFileGet(q);
      QTFileClose(q);
    }
    if (QTSFile* a = QTSFileOpen(path.c_str(), 1, nullptr)) {
      uint8_t buf[256];
      QTSFileGet(a, buf, 256);
      QTSFileGoto(a, 1);
      QTSFileGet(a, buf, 256);
      QTSFileClose(a);
    }
  };
  // Cut lengths go up in steps of seven, starting with an empty file.
  for (size_t cut = 0; cut < good.size(); cut += 7) exercise(Bytes(good.begin(), good.begin() + long(cut)));
  // The movie box is written last here, so the final 700 bytes lie inside it and the flips hit
  // tables and headers instead of pixels.
  for (size_t i = good.size() > 700 ? good.size() - 700 : 0; i < good.size(); ++i) {
    // Each round starts from a fresh copy, so just one byte is wrong at a time.
    Bytes bad = good;
    bad[i] ^= 0xFF;
    exercise(bad);
  }
}

TEST_F(QtReader, KeySamplesDecideWhereStepsStart) {
  // An intra format with a key-sample table reads the same as without one.
  qtw::Movie m = RawMovie(4, 2, 2);
  // Key samples are numbered from 1, so these are frames 0 and 2. Frames 3 and 1 have no key of
  // their own and must still show their own pixels.
  m.video.sync = {1, 3};
  QTFile* q = QTFileOpen(Save(m).c_str(), 0, 0, nullptr);
  ASSERT_NE(q, nullptr);
  for (int f : {3, 1, 2}) {
    QTFileGoto(q, f);
    QTFileGet(q);
    EXPECT_EQ(Pixel(q, 1, 1), RawColour(f, 1, 1));
  }
  QTFileClose(q);
  EXPECT_EQ(QTFileOpen(dir_.File("none.mov").c_str(), 0, 0, nullptr), nullptr);
  EXPECT_EQ(QTFileOpen(nullptr, 0, 0, nullptr), nullptr);
}

}  // namespace
