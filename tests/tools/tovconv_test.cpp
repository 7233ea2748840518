// tovconv as people use it: the README's conversions end to end (pictures and sound to a
// Veld movie, the movie to a Motion-JPEG AVI, the AVI to PNG pictures), read back through
// the library; usage errors; the overwrite rules; cancelling with Ctrl-C on a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "include/tovutil.h"
#include "output/wave_file.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_files.h"
#include "tests/tools/tool_run.h"
#include "tumbler/tumble_format.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
const std::string kTovconv = TOVCONV_PATH;

// Picture k of the clip: smooth ramps that move, R, G, B rows.
Bytes Picture(int w, int h, int k) {
  Bytes b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      b.push_back(uint8_t(x * 2 + k * 4));
      b.push_back(uint8_t(y * 3));
      b.push_back(uint8_t(x + y + k * 2));
    }
  return b;
}

int32_t Quiet(const char*, int32_t) { return 0; }

std::vector<Bytes> ReadFrames(const std::string& name, int* w = nullptr, int* h = nullptr) {
  std::vector<Bytes> frames;
  GFile* g = GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536, 0, 256, 0, 0, 0, "", nullptr, Quiet);
  if (!g) return frames;
  if (w) *w = g->window_width;
  if (h) *h = g->window_height;
  for (int32_t k = 0; k < g->output_frame_count && GFileGet(g, 0, 0, 0, 100, 1.0f, 0); ++k) {
    Bytes rgb;
    for (int y = 0; y < g->window_height; ++y)
      for (int x = 0; x < g->window_width; ++x) {
        const uint8_t* p = g->frame_buffer + size_t(y) * g->frame_pitch + size_t(x) * 4;
        rgb.insert(rgb.end(), {p[2], p[1], p[0]});
      }
    frames.push_back(std::move(rgb));
  }
  GFileClose(g);
  return frames;
}

uint64_t SoundBytes(const std::string& name) {
  SFile* s = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Quiet);
  if (!s) return 0;
  Bytes chunk(65536);
  uint64_t total = 0;
  for (int32_t n; (n = SFileGet(s, chunk.data(), int32_t(chunk.size()))) > 0;) total += uint64_t(n);
  SFileClose(s);
  return total;
}

double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

class Tovconv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    for (int k = 0; k < kFrames; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/pic%04d.png", k + 1);
      pictures_.push_back(Picture(kW, kH, k));
      ASSERT_TRUE(testsupport::WritePng(dir_.path() + name, kW, kH, pictures_.back()));
    }
    veld::output::WaveSound sound;
    sound.sample_rate = 22050;
    sound.channels = 1;
    for (int i = 0; i < 22050; ++i) sound.samples.push_back(int16_t(8000 * std::sin(i * 0.05)));
    std::string error;
    ASSERT_TRUE(veld::output::WriteWaveFile(P("music.wav"), sound, &error)) << error;
  }
  std::string P(const std::string& name) const { return dir_.File(name); }
  tooltest::ToolResult Run(const std::string& args) {
    return tooltest::RunTool("cd " + dir_.path() + " && " + kTovconv + " " + args);
  }
  static constexpr int kW = 64, kH = 48, kFrames = 12;
  testsupport::TempDir dir_{"tovconv"};
  std::vector<Bytes> pictures_;
};

TEST_F(Tovconv, ReadmeConversionsEndToEnd) {
  // A PNG sequence with a WAV to a Veld movie: the pattern names the run of pictures.
  tooltest::ToolResult r = Run("'pic????.png' movie.vel --sound music.wav --input-rate 12/1 --quality 90");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("movie.vel: 12 frames 64x48 at 12/1 with sound"), std::string::npos) << r.err;
  int w = 0, h = 0;
  const std::vector<Bytes> movie = ReadFrames(P("movie.vel"), &w, &h);
  ASSERT_EQ(movie.size(), size_t(kFrames));
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  for (int k = 0; k < kFrames; ++k) EXPECT_GT(Psnr(movie[size_t(k)], pictures_[size_t(k)]), 30.0) << k;
  // The sound of the 12 frames at 12 a second (and the lead): about a second of the WAV.
  EXPECT_GT(SoundBytes(P("movie.vel")), 40000u);

  // The movie to a Motion-JPEG AVI with its sound.
  r = Run("movie.vel clip.avi --codec mjpeg --quality 95");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<Bytes> avi = ReadFrames(P("clip.avi"));
  ASSERT_EQ(avi.size(), size_t(kFrames));
  for (int k = 0; k < kFrames; ++k) EXPECT_GT(Psnr(avi[size_t(k)], movie[size_t(k)]), 30.0) << k;
  EXPECT_GT(SoundBytes(P("clip.avi")), 40000u);

  // The AVI to PNG pictures, pixel for pixel what the AVI holds; and to an uncompressed AVI.
  fs::create_directory(P("shots"));
  r = Run("clip.avi shots/shot.png");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("(shot00.png to shot11.png)"), std::string::npos) << r.err;
  for (int k = 0; k < kFrames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "shots/shot%02d.png", k);
    const std::vector<Bytes> shot = ReadFrames(P(name));
    ASSERT_EQ(shot.size(), 1u) << name;
    EXPECT_EQ(shot[0], avi[size_t(k)]) << name;
  }
  r = Run("clip.avi half.avi --scale 0.5 --no-sound");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ReadFrames(P("half.avi"), &w, &h);
  EXPECT_EQ(w, kW / 2);
  EXPECT_EQ(h, kH / 2);
  EXPECT_EQ(SoundBytes(P("half.avi")), 0u);

  // The sound alone to a WAV file.
  r = Run("clip.avi sound.wav");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(SoundBytes(P("sound.wav")), SoundBytes(P("clip.avi")));
  for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(Tovconv, UsageErrorsAndHelp) {
  struct Case {
    std::string args;
    int code;
    const char* said;
  } cases[] = {
      {"", 2, "usage: tovconv"},
      {"pic0001.png", 2, "usage: tovconv"},
      {"pic0001.png a.avi --bogus", 2, "unknown option --bogus"},
      {"pic0001.png a.avi --size 10", 2, "--size: '10' is not WxH"},
      {"pic0001.png a.avi --codec h264", 2, "--codec: 'h264' is neither raw nor mjpeg"},
      {"pic0001.png a.avi --quality 101", 2, "--quality"},
      {"pic0001.png a.avi --rate 0/1", 2, "--rate"},
      {"pic0001.png a.doc", 2, "unknown output kind '.doc'"},
      {"pic0001.png a.vel --8bit", 2, "Veld movies are made from 32-bit frames"},
      {"missing.png a.avi", 1, "missing.png"},
      {"pic0001.png a.vel --audio-level 150", 2, "Veld sound levels are 0 to 99"},
      {"pic0001.png a.tbr --audio-level 300", 2, "--audio-level"},
  };
  for (const Case& c : cases) {
    const tooltest::ToolResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << "\n" << r.err;
  }
  tooltest::ToolResult r = Run("--help");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("--codec raw|mjpeg"), std::string::npos);
  r = Run("--version");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("tovconv (Veld toolkit) ", 0), 0u) << r.out;
}

// Without a terminal an existing output is refused unless -y is given; the first picture
// of a sequence is the file checked; an output that is the input is refused even with -y.
TEST_F(Tovconv, OverwriteRefusedAndForced) {
  for (const std::string out : {"a.avi", "b.vel", "t.tbr", "s.wav"}) {
    tooltest::WriteFileText(P(out), "old");
    const std::string src = out == "s.wav" ? "music.wav" : "pic0001.png";
    tooltest::ToolResult r = Run(src + " " + out);
    EXPECT_EQ(r.exit_code, 1) << out << "\n" << r.err;
    EXPECT_NE(r.err.find(out + ": exists; not replaced (give -y to replace it)"), std::string::npos) << r.err;
    EXPECT_EQ(tooltest::ReadFileText(P(out)), "old");
    r = Run(src + " " + out + " -y");
    EXPECT_EQ(r.exit_code, 0) << out << "\n" << r.err;
    EXPECT_NE(tooltest::ReadFileText(P(out)), "old");
  }
  tooltest::WriteFileText(P("q0.bmp"), "old");
  tooltest::ToolResult r = Run("'pic000?.png' q.bmp");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("q0.bmp: exists"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(P("q1.bmp")));
  r = Run("pic0001.png pic0001.png -y");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("is the same file as the input"), std::string::npos) << r.err;
}

// On a terminal: the question is asked and a No keeps the file; Ctrl-C during the
// conversion asks whether to cancel, and a yes leaves nothing of the output behind.
TEST_F(Tovconv, TerminalQuestionAndCancel) {
  auto run = [&](const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& talk,
                 std::string* seen) {
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      std::vector<char*> argv{const_cast<char*>("tovconv")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::setenv("TOVUTIL_UI", "terminal", 1);
      ::execv(kTovconv.c_str(), argv.data());
      ::_exit(127);
    }
    size_t next = 0;
    for (;;) {
      pollfd p{terminal, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) break;
      char buf[512];
      const ssize_t n = ::read(terminal, buf, sizeof buf);
      if (n <= 0) break;
      seen->append(buf, size_t(n));
      if (next < talk.size() && seen->find(talk[next].first) != std::string::npos) {
        const std::string& say = talk[next].second;
        EXPECT_EQ(::write(terminal, say.data(), say.size()), ssize_t(say.size()));
        ++next;
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    EXPECT_EQ(next, talk.size()) << *seen;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  tooltest::WriteFileText(P("old.avi"), "old");
  std::string seen;
  EXPECT_EQ(run({"pic0001.png", "old.avi"}, {{"[y/N]", "n\n"}}, &seen), 1);
  EXPECT_NE(seen.find("File old.avi exists, overwrite?"), std::string::npos) << seen;
  EXPECT_EQ(tooltest::ReadFileText(P("old.avi")), "old");

  // Many large frames (one picture delivered 2,000 times): long enough to be stopped.
  seen.clear();
  const int code = run({"pic0001.png", "long.jpg", "--size", "1280x960", "--rate", "2000/1", "--quality", "100",
                        "--input-rate", "1/1"},
                       {{"Frame ", "\x03"}, {"cancel?", "y\n"}}, &seen);
  EXPECT_EQ(code, 1) << seen;
  EXPECT_NE(seen.find("Do you want to cancel?"), std::string::npos) << seen;

  // A Tumbler movie whose writing takes long: 60 frames of 100 seconds of sound each.
  seen.clear();
  EXPECT_EQ(run({"pic0001.png", "long.tbr", "--input-rate", "1/6000", "--rate", "1/100", "--sound", "music.wav",
                 "--loop-sound"},
                {{"Writing frame ", "\x03"}, {"cancel?", "y\n"}}, &seen),
            1)
      << seen;
  EXPECT_NE(seen.find("cancelled; long.tbr is not written"), std::string::npos) << seen;
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.rfind("long", 0), std::string::npos) << name;
    EXPECT_EQ(name.find("tovconv-frames"), std::string::npos) << name;
  }
}

}  // namespace

namespace {

// Outputs that take only 8-bit frames ask the graphics input for 8-bit delivery with a
// computed palette.
TEST_F(Tovconv, EightBitOutputsThroughComputedPalettes) {
  for (const std::string out : {"anim.flc", "g.gif", "p.pcx"}) {
    const tooltest::ToolResult r = Run("'pic????.png' " + out);
    ASSERT_EQ(r.exit_code, 0) << out << "\n" << r.err;
  }
  for (const char* first : {"g00.gif", "p00.pcx"}) {
    const std::vector<Bytes> got = ReadFrames(P(first));
    ASSERT_EQ(got.size(), 1u) << first;
    EXPECT_GT(Psnr(got[0], pictures_[0]), 25.0) << first;
  }
  EXPECT_TRUE(fs::exists(P("anim.flc")));
}

}  // namespace

namespace {

using veld::tumbler::kTrackCompressed;
using veld::tumbler::kTrackTransformDct;
using veld::tumbler::kTrackTransformFft;

struct Frame8 {
  Bytes pixels;   // window width x height indices
  Bytes palette;  // 256 x red, green, blue
};

// The 8-bit frames the graphics input delivers for `name` with tovconv's default palette
// arguments: what a Tumbler output is made from.
std::vector<Frame8> Delivered8(const std::string& name, int32_t rate_num, int32_t rate_den, int32_t width_code = 0,
                               int32_t height_code = 0, int32_t palette_interval = 65536) {
  std::vector<Frame8> frames;
  GFile* g = GFileOpen(name.c_str(), 1, rate_num, rate_den, 0, 0, width_code, height_code, 0, 0, 0, 0, 0, 0,
                       palette_interval, 0, 256, 0, 0, 0, "", nullptr, Quiet);
  if (!g) return frames;
  for (int32_t k = 0; k < g->output_frame_count && GFileGet(g, 0, 0, 0, 100, 1.0f, 0); ++k) {
    Frame8 f;
    for (int y = 0; y < g->window_height; ++y) {
      const uint8_t* row = g->frame_buffer + size_t(y) * size_t(g->frame_pitch);
      f.pixels.insert(f.pixels.end(), row, row + g->window_width);
    }
    f.palette.assign(&g->palette[0][0], &g->palette[0][0] + 768);
    frames.push_back(std::move(f));
  }
  GFileClose(g);
  return frames;
}

Bytes SoundOf(const std::string& name, int32_t bits) {
  Bytes all;
  SFile* s = SFileOpen(name.c_str(), 0, bits, 0, 0, 0, 0, 0, 0, 0, Quiet);
  if (!s) return all;
  Bytes chunk(65536);
  for (int32_t n; (n = SFileGet(s, chunk.data(), int32_t(chunk.size()))) > 0;) all.insert(all.end(), chunk.begin(), chunk.begin() + n);
  SFileClose(s);
  return all;
}

uint32_t Le32(const Bytes& b, size_t at) {
  return b.size() < at + 4 ? 0 : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A palette entry as a Tumbler movie keeps it: six bits, widened again on reading.
uint8_t SixBit(uint8_t v) { return uint8_t((v >> 2) << 2 | (v >> 2) >> 4); }

class TovconvTumbler : public Tovconv {
 protected:
  // tovtool tumbler's records of `movie`: per frame the palette, then the picture.
  Bytes Records(const std::string& movie) {
    const std::string cmd = std::string(TOVTOOL_PATH) + " tumbler " + P(movie) + " --out " + P("rec") + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return testsupport::ReadAll(P("rec.frames"));
  }
};

// Pictures and a WAV to a Tumbler movie, read back by the Tumbler decoder (tovtool tumbler)
// and the graphics and sound inputs: the pictures are the 8-bit frames the graphics input
// delivered, index for index, with their palettes to six bits; the sound is within what
// the level allows (delta-coded levels: each sample within the stated error limit).
TEST_F(TovconvTumbler, PicturesAndSoundReadBack) {
  struct Case {
    std::string args;
    int32_t bits;      // of the sound in the movie
    int32_t limit;     // largest sample error; -1: transform-coded
    uint32_t coding;   // descriptor bits
    int32_t interval;  // frames a palette serves
  } cases[] = {
      {"--audio-level 0", 16, 0, kTrackCompressed, 65536},
      {"-- /L55 /U3", 16, 192, kTrackCompressed, 3},
      {"--audio-level 55 -- /B8", 8, 7, kTrackCompressed, 65536},
      {"", 16, -1, kTrackCompressed | kTrackTransformDct, 65536},
      {"-- /L204", 16, -1, kTrackCompressed | kTrackTransformFft, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::vector<Frame8> delivered = Delivered8(P("pic????.png*1-12"), 12, 1, 0, 0, c.interval);
    ASSERT_EQ(delivered.size(), size_t(kFrames));
    if (c.interval == 3) {
      ASSERT_NE(delivered[3].palette, delivered[0].palette) << "the palettes should change";
    }
    const tooltest::ToolResult r = Run("'pic????.png' m.tbr -y --sound music.wav --input-rate 12/1 " + c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("m.tbr: 12 frames 64x48 at 12/1 with sound"), std::string::npos) << r.err;
    const Bytes file = testsupport::ReadAll(P("m.tbr"));
    EXPECT_EQ(Le32(file, 4), uint32_t(kW));
    EXPECT_EQ(Le32(file, 8), uint32_t(kH));
    EXPECT_EQ(Le32(file, 12), uint32_t(kFrames));
    EXPECT_EQ(int32_t(Le32(file, 16)), -100000 / 12);
    const uint32_t d = Le32(file, 72);
    EXPECT_EQ(d & (kTrackCompressed | kTrackTransformDct | kTrackTransformFft), c.coding);
    EXPECT_EQ(d & 0xFFFFFF, 22050u);

    const Bytes rec = Records("m.tbr");
    const size_t step = 768 + size_t(kW) * kH;
    ASSERT_EQ(rec.size(), step * kFrames);
    const std::vector<Bytes> rgb = ReadFrames(P("m.tbr"));
    ASSERT_EQ(rgb.size(), size_t(kFrames));
    for (size_t k = 0; k < size_t(kFrames); ++k) {
      const Frame8& f = delivered[k];
      Bytes palette(768);
      for (size_t i = 0; i < 768; ++i) palette[i] = SixBit(f.palette[i]);
      EXPECT_TRUE(std::equal(palette.begin(), palette.end(), rec.begin() + long(k * step))) << k;
      EXPECT_TRUE(std::equal(f.pixels.begin(), f.pixels.end(), rec.begin() + long(k * step + 768))) << k;
      Bytes want;
      for (uint8_t i : f.pixels) want.insert(want.end(), {palette[i * 3u], palette[i * 3u + 1], palette[i * 3u + 2]});
      EXPECT_EQ(rgb[k], want) << k;
    }

    // 12 frames at 12 a second: the whole second of the WAV, as the decoder gives it. The
    // sound input takes the length from the header's frame time (8,333 x 10 us), 4 bytes less.
    const Bytes source = SoundOf(P("music.wav"), c.bits);
    ASSERT_EQ(source.size(), size_t(22050 * c.bits / 8));
    const Bytes sound = SoundOf(P("m.tbr"), 0);
    ASSERT_GE(sound.size(), source.size() - 4);
    if (c.limit >= 0) {
      const Bytes decoded = testsupport::ReadAll(P("rec_t0.snd"));
      ASSERT_EQ(decoded.size(), source.size());
      EXPECT_TRUE(std::equal(sound.begin(), sound.end(), decoded.begin()));
      int32_t worst = 0;
      for (size_t i = 0; i < source.size(); i += size_t(c.bits / 8)) {
        const int32_t x = c.bits == 16 ? int16_t(uint16_t(source[i] | source[i + 1] << 8)) : source[i];
        const int32_t y = c.bits == 16 ? int16_t(uint16_t(decoded[i] | decoded[i + 1] << 8)) : decoded[i];
        worst = std::max(worst, std::abs(x - y));
      }
      EXPECT_LE(worst, c.limit);
      if (c.limit == 0) {
        EXPECT_EQ(decoded, source);
      }
    } else {
      // Whole transform blocks: within a block of the length, and close to the sound.
      EXPECT_LE(std::abs(int64_t(sound.size()) - int64_t(source.size())), 4096);
      double se = 0, power = 0;
      for (size_t i = 0; i + 1 < std::min(sound.size(), source.size()); i += 2) {
        const double x = int16_t(uint16_t(source[i] | source[i + 1] << 8));
        const double y = int16_t(uint16_t(sound[i] | sound[i + 1] << 8));
        se += (x - y) * (x - y);
        power += x * x;
      }
      EXPECT_GT(10 * std::log10(power / std::max(se, 1.0)), 10.0);
    }
  }
  // A Tumbler movie as the input of another: the same pictures and palettes.
  const Bytes first = Records("m.tbr");
  ASSERT_FALSE(first.empty());
  const tooltest::ToolResult r = Run("m.tbr again.tbr");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Records("again.tbr"), first);
}

// A picture whose sides are no multiple of 4 is padded by its last column and row; the
// sound is cut or padded to the movie's length, or read again from its start with
// --loop-sound (or /P).
TEST_F(TovconvTumbler, PaddedPictureAndLoopedSound) {
  const std::vector<Frame8> delivered = Delivered8(P("pic0001.png"), 1, 2, 62, 45);
  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_EQ(delivered[0].pixels.size(), 62u * 45u);
  const Bytes music = SoundOf(P("music.wav"), 0);
  Bytes looped = music, padded = music;
  looped.insert(looped.end(), music.begin(), music.end());
  padded.resize(2 * music.size(), 0);
  struct Case {
    const char* args;
    const Bytes& sound;
  } cases[] = {{"--loop-sound", looped}, {"-- /P", looped}, {"", padded}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const tooltest::ToolResult r =
        Run(std::string("pic0001.png pad.tbr -y --size 62x45 --input-rate 1/2 --sound music.wav --audio-level 0 ") + c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("1 frames 64x48 (padded from 62x45) at 1/2 with sound"), std::string::npos) << r.err;
    const Bytes file = testsupport::ReadAll(P("pad.tbr"));
    EXPECT_EQ(Le32(file, 4), 64u);
    EXPECT_EQ(Le32(file, 8), 48u);
    EXPECT_EQ(int32_t(Le32(file, 16)), -200000);
    const Bytes rec = Records("pad.tbr");
    ASSERT_EQ(rec.size(), 768u + 64u * 48u);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(rec[768 + size_t(y) * 64 + size_t(x)], delivered[0].pixels[size_t(std::min(y, 44)) * 62 + size_t(std::min(x, 61))])
            << x << "," << y;
    EXPECT_EQ(SoundOf(P("pad.tbr"), 0), c.sound);
  }
  // A sound that cannot be read fails the conversion and leaves nothing.
  const tooltest::ToolResult r = Run("pic0001.png gone.tbr --sound missing.wav");
  EXPECT_EQ(r.exit_code, 1) << r.err;
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find("gone"), std::string::npos) << name;
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
}

}  // namespace
