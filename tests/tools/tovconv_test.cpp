// tovconv as people use it: the README's conversions end to end (pictures and sound to a
// Veld movie, the movie to a Motion-JPEG AVI, the AVI to PNG pictures), read back through
// the library; usage errors; the overwrite rules; cancelling with Ctrl-C on a terminal.
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "include/tovutil.h"
#include "output/wave_file.h"
#include "tests/support/temp_files.h"
#include "tests/tools/tool_run.h"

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

void WritePng(const std::string& path, const Bytes& rgb, int w, int h) {
  png_image im;
  std::memset(&im, 0, sizeof im);
  im.version = PNG_IMAGE_VERSION;
  im.width = png_uint_32(w);
  im.height = png_uint_32(h);
  im.format = PNG_FORMAT_RGB;
  ASSERT_NE(png_image_write_to_file(&im, path.c_str(), 0, rgb.data(), w * 3, nullptr), 0);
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
      WritePng(dir_.path() + name, pictures_.back(), kW, kH);
    }
    veld::output::WaveSound sound;
    sound.sampleRate = 22050;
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
      {"pic0001.png a.tbr", 1, "Tumbler output is not available yet"},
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
  for (const std::string out : {"a.avi", "b.vel", "s.wav"}) {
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
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.rfind("long", 0), std::string::npos) << name;
  }
}

}  // namespace

namespace {

// Outputs that take only 8-bit frames ask the graphics input for 8-bit delivery with a
// computed palette. Until that delivery is built the conversion says so and fails; then
// these checks are skipped.
TEST_F(Tovconv, EightBitOutputsThroughComputedPalettes) {
  for (const std::string out : {"anim.flc", "g.gif", "p.pcx"}) {
    const tooltest::ToolResult r = Run("'pic????.png' " + out);
    if (r.err.find("8-bit output is not available in this build") != std::string::npos) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_FALSE(fs::exists(P(out))) << out;
      GTEST_SKIP() << "8-bit delivery of the graphics input is not built yet";
    }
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
