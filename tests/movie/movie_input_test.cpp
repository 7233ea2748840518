// The graphics and sound inputs over the movie readers: kinds, geometry, rates and frames of
// WebM and QuickTime sources, ranges, the sound of a WebM file against the WAV it was made
// from, and the tools' view through tovtool.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "output/wave_file.h"
#include "tests/movie/mkv_writer.h"
#include "tests/movie/movie_sources.h"
#include "tests/movie/qt_writer.h"
#include "tests/support/temp_files.h"

namespace {

using namespace moviesrc;

// Here first counts from 1, while the opened record counts from 0: passing 3 starts at frame 2.
// With 0 the range is left open.
GFile* OpenMovie(const std::string& name, int first = 0, int last = 0) {
  return GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, first, last, 0, 0, 256, 0, 0, 0, nullptr, nullptr,
                   nullptr);
}

// Rows are frame_pitch bytes apart, which need not be the width times 4. The copy avoids an
// unaligned read, and the value comes out as 0x00RRGGBB on a little-endian machine. Nothing checks
// x and y, so they must lie inside the frame.
uint32_t Word(const GFile* g, int x, int y) {
  uint32_t v;
  std::memcpy(&v, g->frame_buffer + size_t(y) * size_t(g->frame_pitch) + size_t(x) * 4, 4);
  return v;
}

class MovieInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteY4m(dir_.File("in.y4m"))); }
  // Encodes the clip that SetUp wrote. Lossless coding is what lets the tests compare pixels
  // exactly rather than within a tolerance. The name comes back empty when the encoder is missing,
  // and the callers then skip. The check is an EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  std::string Vp9(const char* out, const char* extra = "") {
    if (!HaveTool("vpxenc")) return "";
    const std::string path = dir_.File(out);
    EXPECT_TRUE(moviesrc::Run(std::string("vpxenc -q --passes=1 --codec=vp9 --lossless=1 ") + extra + " -o " + path + " " +
                    dir_.File("in.y4m")));
    return path;
  }
  testsupport::TempDir dir_{"movieinput"};
};

TEST_F(MovieInput, WebmFramesThroughTheGraphicsInput) {
  const std::string path = Vp9("clip.webm");
  if (path.empty()) GTEST_SKIP() << "vpxenc is not installed";
  // Once from the start and once from the middle of the clip, where a decoder has to get past
  // earlier frames to reach the first one asked for.
  for (int first : {0, 4}) {
    GFile* g = OpenMovie(path, first + 1, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, GFILE_KIND_DIRECTSHOW);
    EXPECT_STREQ(g->kind_name, "WebM");
    EXPECT_EQ(g->source_width, kWidth);
    EXPECT_EQ(g->source_height, kHeight);
    EXPECT_EQ(g->total_frames, kFrames);
    EXPECT_EQ(g->source_rate_num, 30);
    EXPECT_EQ(g->source_rate_den, 1);
    EXPECT_EQ(g->first_frame, first);
    for (int f = first; f < kFrames; ++f) {
      ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
      // Counting the wrong pixels gives one failure for a bad frame instead of one for each pixel.
      // The mask clears the top byte of the expected word because the input delivers it as zero.
      int wrong = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) wrong += Word(g, x, y) != (Expected(f, x, y) & 0x00FFFFFFu);
      EXPECT_EQ(wrong, 0) << "frame " << f;
    }
    // The flag is checked only after the last frame has been fetched.
    EXPECT_EQ(g->last_frame, 1);
    // A reset starts again at the first frame of the range.
    GFileReset(g);
    ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
    EXPECT_EQ(Word(g, 3, 2), Expected(first, 3, 2) & 0x00FFFFFFu);
    GFileClose(g);
  }
}

TEST_F(MovieInput, QuickTimeNamesAndFrames) {
  qtw::Movie m;
  m.has_video = true;
  m.video.width = 4;
  m.video.height = 2;
  // A sample is 4 x 2 pixels of three bytes, 24 in all, with one grey for the whole frame: 0, 50,
  // 100, 150 and 200. Any pixel therefore tells which frame was delivered.
  for (int i = 0; i < 5; ++i) m.video.samples.push_back(qtw::Bytes(24, uint8_t(i * 50)));
  const qtw::Bytes bytes = qtw::Write(m);
  // A ".mov" name, the same without its extension, and an ".mp4" name.
  qtw::SaveFile(dir_.File("clip.mov"), bytes);
  qtw::SaveFile(dir_.File("other.mp4"), bytes);
  for (const std::string& name : {dir_.File("clip.mov"), dir_.File("clip"), dir_.File("other.mp4")}) {
    // Starting at 3, the first fetch must give grey 100 (0x64) and the second grey 150 (0x96).
    GFile* g = OpenMovie(name, 3, 0);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(g->kind, GFILE_KIND_QUICKTIME) << name;
    EXPECT_STREQ(g->kind_name, "QuickTime");
    EXPECT_EQ(g->total_frames, 5);
    EXPECT_EQ(g->source_rate_num, 30);
    EXPECT_EQ(g->has_sound, 0);
    ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
    EXPECT_EQ(Word(g, 1, 1), 0x00646464u);  // frame 2 (from 0): grey 100
    ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
    EXPECT_EQ(Word(g, 0, 0), 0x00969696u);
    // This is the size of the stored sample, not the 32 bytes that the same picture takes at four
    // bytes a pixel.
    EXPECT_EQ(g->frame_data_size, 24u);
    GFileClose(g);
  }
}

TEST_F(MovieInput, WebmSoundAgainstItsWave) {
  const std::vector<int16_t> tones = Tones(48000, 24000);
  const std::string wav = dir_.File("tones.wav");
  veld::output::WaveSound sound;
  sound.sample_rate = 48000;
  sound.channels = 2;
  sound.samples = tones;
  std::string error;
  ASSERT_TRUE(veld::output::WriteWaveFile(wav, sound, &error)) << error;
  const std::string webm = dir_.File("tones.webm");
  qtw::SaveFile(webm, mkvw::Write({mkvw::EncodeOpus(tones, 2)}, 500));
  // Reads a sound to its end in 16-bit samples. The open handle goes back through out so that the
  // caller can look at its fields, and the caller must close it. If the open fails, the handle is
  // null and the result empty.
  auto read_all = [](const std::string& name, int32_t start, SFile** out) {
    SFile* f = SFileOpen(name.c_str(), 0, 0, 0, start, 0, 0, 0, 0, 0, nullptr);
    *out = f;
    std::vector<int16_t> pcm;
    if (!f) return pcm;
    int16_t buf[4096];
    // SFileGet counts in bytes, so n / 2 samples are appended. Zero or a negative result ends the
    // loop.
    int32_t n;
    while ((n = SFileGet(f, buf, sizeof buf)) > 0) pcm.insert(pcm.end(), buf, buf + n / 2);
    return pcm;
  };
  SFile* s = nullptr;
  const std::vector<int16_t> from_wav = read_all(wav, 0, &s);
  ASSERT_NE(s, nullptr);
  SFileClose(s);
  const std::vector<int16_t> from_webm = read_all(webm, 0, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SFILE_KIND_DIRECTSHOW);
  EXPECT_STREQ(s->kind_name, "WebM");
  EXPECT_EQ(s->source_rate, 48000);
  EXPECT_EQ(s->source_channels, 2);
  SFileClose(s);
  // The encoder pads the sound to whole packets, so the WebM may run longer than the wave but must
  // not be shorter.
  ASSERT_GE(from_webm.size(), from_wav.size());
  // Opus is lossy, so the samples are compared by signal-to-noise ratio and not for equality. A
  // shift in time would also ruin the ratio, which makes this a check on the pre-skip too.
  EXPECT_GT(Snr(from_wav, from_webm), 20);
  // From 250 ms.
  const std::vector<int16_t> later = read_all(webm, 250, &s);
  SFileClose(s);
  // 250 ms at 48000 Hz is 12000 frames, the position in the wave that the shortened sound is
  // compared with.
  EXPECT_GT(Snr(from_wav, std::vector<int16_t>(later.begin(), later.begin() + 4800), 12000), 20);
  // A sound-only WebM is a sound-only graphics source.
  GFile* g = OpenMovie(webm);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, GFILE_KIND_SOUND_ONLY);
  GFileClose(g);
}

TEST_F(MovieInput, QuickTimeSoundTracksAndRange) {
  qtw::Movie m;
  m.has_video = true;
  m.video.width = 2;
  m.video.height = 2;
  for (int i = 0; i < 30; ++i) m.video.samples.push_back(qtw::Bytes(12, 0));
  // At 1000 Hz one sample lasts one millisecond, and the second track is raised by 5000. A sample
  // value thus names both its track and its time: 5200 is the second track at 200 ms.
  for (int t = 0; t < 2; ++t) {
    qtw::SoundTrack s;
    s.format = "sowt";
    s.channels = 1;
    s.rate = 1000;
    for (int i = 0; i < 1000; ++i) {
      const int v = i + t * 5000;
      // The format "sowt" is 16-bit sound with the low byte first.
      s.pcm.push_back(uint8_t(v));
      s.pcm.push_back(uint8_t(v >> 8));
    }
    m.sounds.push_back(s);
  }
  const std::string path = dir_.File("two.mov");
  qtw::SaveFile(path, qtw::Write(m));
  GFile* g = OpenMovie(path);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->has_sound, 1);
  GFileClose(g);
  // Track 1 (the second), from 200 ms to 500 ms.
  SFile* f = SFileOpen(path.c_str(), 0, 0, 0, 200, 500, 1, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, SFILE_KIND_QUICKTIME);
  EXPECT_STREQ(f->kind_name, "QuickTime");
  // 200 ms to 500 ms is 300 mono samples of two bytes, 600 bytes.
  EXPECT_EQ(f->total, 600u);
  int16_t buf[1000];
  // The buffer has room for 2000 bytes, so it is the end of the range that stops the read.
  EXPECT_EQ(SFileGet(f, buf, sizeof buf), 600);
  EXPECT_EQ(buf[0], 5200);
  EXPECT_EQ(buf[299], 5499);
  // A reset must go back to the start of the range at 200 ms, not to the start of the track.
  SFileReset(f);
  EXPECT_EQ(SFileGet(f, buf, 4), 4);
  EXPECT_EQ(buf[0], 5200);
  SFileClose(f);
}

TEST_F(MovieInput, TovtoolShowsWebmAndQuickTimeSources) {
  const std::string path = Vp9("clip.webm");
  if (path.empty()) GTEST_SKIP() << "vpxenc is not installed";
  const std::string out = dir_.File("info.txt");
  // Messages are thrown away so that the file holds only the record from stdout.
  ASSERT_EQ(std::system((std::string(TOVTOOL_PATH) + " info " + path + " > " + out + " 2>/dev/null").c_str()), 0);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("kind_name: WebM"), std::string::npos) << text;
  EXPECT_NE(text.find("source_rate: 30/1"), std::string::npos) << text;
  EXPECT_NE(text.find("total_frames: 12"), std::string::npos) << text;
}

// The converter over these readers: a WebM with sound to a Veld movie, and the pictures of
// a QuickTime movie to numbered PNG files.
TEST_F(MovieInput, TovconvConvertsWebmAndQuickTimeMovies) {
  const std::string path = Vp9("clip.webm");
  if (path.empty()) GTEST_SKIP() << "vpxenc is not installed";
  const std::string conv = TOVCONV_PATH, tool = TOVTOOL_PATH;
  const std::string vel = dir_.File("clip.vel"), log = dir_.File("log.txt");
  ASSERT_EQ(std::system((conv + " -q " + path + " " + vel + " > " + log + " 2>&1").c_str()), 0);
  const std::string info = dir_.File("vel.txt");
  // The converted movie is checked through the tool, which must recognise its kind and find as
  // many frames as the WebM had.
  ASSERT_EQ(std::system((tool + " info " + vel + " > " + info + " 2>/dev/null").c_str()), 0);
  std::ifstream in(info);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("kind_name: Veld"), std::string::npos) << text;
  EXPECT_NE(text.find("total_frames: 12"), std::string::npos) << text;

  qtw::Movie m;
  m.has_video = true;
  m.video.width = 4;
  m.video.height = 2;
  for (int i = 0; i < 3; ++i) {
    qtw::Bytes rgb;
    // Red tells the frame, green the pixel's place and blue stays at 200, so swapped channels,
    // frames or pixels would show.
    for (int p = 0; p < 8; ++p) {
      rgb.push_back(uint8_t(40 * i));
      rgb.push_back(uint8_t(30 * p));
      rgb.push_back(200);
    }
    m.video.samples.push_back(rgb);
  }
  const std::string mov = dir_.File("clip.mov");
  ASSERT_TRUE(qtw::SaveFile(mov, qtw::Write(m)));
  const std::string frames = dir_.File("frames");
  // The directory is made before the converter is asked to write into it.
  ASSERT_EQ(std::system(("mkdir -p " + frames).c_str()), 0);
  ASSERT_EQ(std::system((conv + " -q " + mov + " " + frames + "/f.png > " + log + " 2>&1").c_str()), 0);
  // The converter puts the number before the extension, counting from 0: f.png becomes f0.png,
  // f1.png and f2.png.
  for (int i = 0; i < 3; ++i) {
    GFile* g = OpenMovie(frames + "/f" + std::to_string(i) + ".png");
    ASSERT_NE(g, nullptr) << i;
    ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
    // Column 3 of row 1 in a picture four wide is pixel 7, so its green is 210. Frame 2 must give
    // 0x50D2C8. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(Word(g, 3, 1) & 0xFFFFFF, (uint32_t(40 * i) << 16) | (uint32_t(30 * 7) << 8) | 200u) << i;
    GFileClose(g);
  }
}

}  // namespace
