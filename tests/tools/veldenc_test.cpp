// The command-line encoder: y4m and PNG inputs with a sound track make movies the tools
// read back with the right size, frame count, key frames and track; bad inputs fail
// cleanly and leave no file behind; the default display option reaches the player's open;
// the inputs know their length for the progress line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/wave_file.h"
#include "input/pictures/picture_input.h"
#include "tools/veldenc/progress.h"
#include "veld/format/veld_movie.h"

#include "tests/support/png_files.h"
#include "tests/support/temp_files.h"

namespace {

// Generates small pictures, masks and sound in a fresh directory, runs the encoder on them through
// the shell, and judges the movie by what the companion tool reports or decodes from it. Each
// fixture test gets its own directory, which holds both inputs and results and is removed
// afterwards. Decoded planes are compared with values computed from the same formulas that made
// the input. A few tests skip the shell and call the picture readers, the movie library or the
// progress formatting directly.
std::string TempDir() { return testsupport::MakeTempDir("veldenc"); }

// A file that cannot be opened gives an empty string, not an error, so a caller that compares two
// results should first check that one of them has content.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the wait status of std::system, not the plain exit code: exit code 1 arrives as 1 << 8,
// which is the form the tests for refused inputs compare with. The redirection is appended to the
// end, so in a pipeline it silences the last command.
int Shell(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }

// A y4m stream of `frames` moving pictures.
void WriteY4m(const std::string& path, int w, int h, int frames) {
  std::ofstream y4m(path, std::ios::binary);
  y4m << "YUV4MPEG2 W" << w << " H" << h << " F25:1 Ip A1:1 C420jpeg\n";
  for (int i = 0; i < frames; ++i) {
    y4m << "FRAME\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) y4m.put(static_cast<char>((x + 2 * i) * 6 + y));
    // Two chroma planes of half size, rounded up for odd dimensions: 36 x 20 needs 2 * 18 * 10 =
    // 360 bytes. Their flat value rises by one per frame.
    for (int k = 0; k < 2 * ((w + 1) / 2) * ((h + 1) / 2); ++k) y4m.put(static_cast<char>(128 + i));
  }
}

// The seed shifts each byte by 20, wrapping at 256, so pictures with neighbouring numbers differ.
bool WriteSeededPng(const std::string& path, int w, int h, int seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<uint8_t>(k * 7 + seed * 20);
  return testsupport::WritePng(path, w, h, rgb);
}

class Veldenc : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    // A fatal failure here keeps the test body from running with an empty directory name, which
    // would put its files at the root.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Info(const std::string& movie) {
    // EXPECT rather than ASSERT, because the fatal form needs a function that returns void. A
    // failed run is recorded and the text checks in the caller still go ahead. Each call
    // overwrites info.txt.
    EXPECT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " info " + movie + " > " + dir + "/info.txt"));
    return ReadText(dir + "/info.txt");
  }
  std::string dir;
};

TEST_F(Veldenc, Y4mWithSound) {
  const int w = 36, h = 20, frames = 12;
  {
    // The inner block closes the stream, so the whole file is on disk before the encoder opens it.
    std::ofstream y4m(dir + "/in.y4m", std::ios::binary);
    y4m << "YUV4MPEG2 W" << w << " H" << h << " F25:1 Ip A1:1 C420jpeg\n";
    for (int i = 0; i < frames; ++i) {
      y4m << "FRAME\n";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) y4m.put(static_cast<char>((x + 2 * i) * 6 + y));
      for (int k = 0; k < 2 * ((w + 1) / 2) * ((h + 1) / 2); ++k) y4m.put(static_cast<char>(128 + i));
    }
  }
  veld::output::WaveSound sound;
  sound.sample_rate = 22050;
  sound.channels = 1;
  // Half a second of a sawtooth, 11025 samples between -8000 and 7900, which roughly covers the 12
  // frames at 25 per second (0.48 s).
  for (int k = 0; k < 22050 / 2; ++k) sound.samples.push_back(static_cast<int16_t>((k * 300) % 16000 - 8000));
  std::string err;
  ASSERT_TRUE(veld::output::WriteWaveFile(dir + "/in.wav", sound, &err)) << err;
  const std::string movie = dir + "/out.veld";
  // The number after the colon in the audio argument is the track id, which the report must show
  // again as id 7.
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q " + dir + "/in.y4m --keyint 5 --audio " + dir +
                   "/in.wav:7 -o " + movie));
  std::string info = Info(movie);
  EXPECT_NE(info.find("36 x 20"), std::string::npos) << info;
  EXPECT_NE(info.find("25 / 1"), std::string::npos) << info;
  // The space after the number is part of the match, so a count such as 120 would not pass.
  EXPECT_NE(info.find("frames:      12 "), std::string::npos) << info;
  // With a key frame at least every 5 frames, 12 frames need them at 1, 6 and 11.
  EXPECT_NE(info.find("3 keyframes"), std::string::npos) << info;
  EXPECT_NE(info.find("id 7, 22050 Hz"), std::string::npos) << info;
  EXPECT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/p.raw"));
  // Each frame is 720 luma bytes and 360 chroma bytes, so 12 frames make 12960.
  EXPECT_EQ(std::filesystem::file_size(dir + "/p.raw"),
            static_cast<uintmax_t>(frames * (w * h + 2 * 18 * 10)));
  // The same stream through a pipe makes the same movie.
  ASSERT_EQ(0, Shell("cat " + dir + "/in.y4m | " + VELDENC_PATH + " -q - --keyint 5 --audio " + dir +
                     "/in.wav:7 -o " + dir + "/piped.veld"));
  EXPECT_EQ(testsupport::ReadAll(movie), testsupport::ReadAll(dir + "/piped.veld"));
}

TEST_F(Veldenc, NumberedPngs) {
  const int w = 24, h = 16;
  for (int i = 1; i <= 3; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "/pic%03d.png", i);
    ASSERT_TRUE(WriteSeededPng(dir + name, w, h, i));
  }
  const std::string movie = dir + "/png.veld";
  // Only the first picture is named; the encoder finds pic002 and pic003 by counting on. PNG files
  // give no movie frame rate, so the command sets one.
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q --rate 12/1 " + dir + "/pic001.png -o " + movie));
  std::string info = Info(movie);
  EXPECT_NE(info.find("24 x 16"), std::string::npos) << info;
  EXPECT_NE(info.find("12 / 1"), std::string::npos) << info;
  EXPECT_NE(info.find("frames:      3 "), std::string::npos) << info;
}

// RGBA pictures with --alpha: the decoder's alpha plane follows the pictures' alpha.
TEST_F(Veldenc, AlphaFromRgbaPngs) {
  const int w = 24, h = 16, frames = 3;
  std::vector<uint8_t> alpha;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> rgba(w * h * 4);
    for (int k = 0; k < w * h; ++k) {
      const int x = k % w, y = k / w;
      rgba[k * 4 + 0] = static_cast<uint8_t>(x * 9);
      rgba[k * 4 + 1] = static_cast<uint8_t>(y * 13 + i * 5);
      rgba[k * 4 + 2] = 90;
      // The opaque area starts at column 12 and moves one column left per frame. Left of it the
      // top four rows are transparent and the rest is a ramp that ends at 11 * 20 = 220, so
      // nothing wraps.
      rgba[k * 4 + 3] = static_cast<uint8_t>(x + i >= 12 ? 255 : (y < 4 ? 0 : x * 20));
      alpha.push_back(rgba[k * 4 + 3]);
    }
    char name[64];
    std::snprintf(name, sizeof(name), "/rgba%03d.png", i + 1);
    ASSERT_TRUE(testsupport::WritePng(dir + name, w, h, rgba, true));
  }
  const std::string movie = dir + "/alpha.veld";
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q --alpha --quality 90 " + dir + "/rgba001.png -o " + movie));
  ASSERT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/planes.raw --alpha"));
  std::ifstream in(dir + "/planes.raw", std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A decoded frame is 384 luma, 192 chroma and then 384 alpha bytes. The alpha of frame i
  // therefore starts at i * 960 + 576.
  const size_t colour = static_cast<size_t>(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)), plane = w * h;
  ASSERT_EQ(got.size(), frames * (colour + plane));
  double sse = 0;
  for (int i = 0; i < frames; ++i)
    for (size_t k = 0; k < plane; ++k) {
      const double e = got[i * (colour + plane) + colour + k] - alpha[i * plane + k];
      sse += e * e;
    }
  // Peak signal-to-noise ratio over all frames. 35 dB allows a mean squared error of about 20, or
  // some 4.5 levels per pixel. The lower bound of 1 on the sum avoids a division by zero when the
  // planes match exactly.
  EXPECT_GT(10 * std::log10(255.0 * 255.0 * frames * plane / std::max(sse, 1.0)), 35.0);
}

// The alpha plane can come from the luma of a second input; a mask that is shorter than
// the pictures or of another size is refused.
TEST_F(Veldenc, AlphaFromASecondInput) {
  const int w = 24, h = 16, frames = 3;
  WriteY4m(dir + "/in.y4m", w, h, frames);
  // Cmono streams hold luma alone, so no chroma bytes follow the rows. The pattern is the one used
  // for the RGBA pictures, which lets the same 35 dB limit apply.
  auto write_mask = [&](const std::string& name, int mw, int count) {
    std::ofstream y4m(dir + name, std::ios::binary);
    y4m << "YUV4MPEG2 W" << mw << " H" << h << " F25:1 Ip A1:1 Cmono\n";
    for (int i = 0; i < count; ++i) {
      y4m << "FRAME\n";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < mw; ++x) y4m.put(static_cast<char>(x + i >= 12 ? 255 : (y < 4 ? 0 : x * 20)));
    }
  };
  write_mask("/mask.y4m", w, frames);
  // This mask agrees with the pictures for two frames and runs out at the third, so its refusal
  // comes from the length and not from the size.
  write_mask("/short.y4m", w, frames - 1);
  write_mask("/wide.y4m", w + 8, frames);
  const std::string movie = dir + "/alpha.veld";
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q --quality 90 --alpha-from " + dir + "/mask.y4m " + dir +
                     "/in.y4m -o " + movie));
  ASSERT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/planes.raw --alpha"));
  const std::vector<uint8_t> got = testsupport::ReadAll(dir + "/planes.raw");
  const size_t colour = static_cast<size_t>(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)), plane = w * h;
  ASSERT_EQ(got.size(), frames * (colour + plane));
  double sse = 0;
  for (int i = 0; i < frames; ++i)
    for (size_t k = 0; k < plane; ++k) {
      const int x = static_cast<int>(k % w), y = static_cast<int>(k / w);
      const double e = got[i * (colour + plane) + colour + k] - (x + i >= 12 ? 255 : (y < 4 ? 0 : x * 20));
      sse += e * e;
    }
  EXPECT_GT(10 * std::log10(255.0 * 255.0 * frames * plane / std::max(sse, 1.0)), 35.0);
  for (const char* bad : {"/short.y4m", "/wide.y4m", "/missing.y4m"}) {
    const std::string out = dir + "/bad.veld";
    // Exit code 1 means that an input was refused; a wrong option value gives 2 in the display
    // test.
    EXPECT_EQ(1 << 8, Shell(std::string(VELDENC_PATH) + " -q --alpha-from " + dir + bad + " " + dir + "/in.y4m -o " +
                            out))
        << bad;
    EXPECT_FALSE(std::filesystem::exists(out)) << bad;
  }
}

// A PNG mask gives its grey level in full range: black is transparent (0), white opaque
// (255), a colour its grey level. The reader keeps the mask's grey as its luma.
TEST_F(Veldenc, AlphaFromAPngMask) {
  const int w = 32, h = 16;
  WriteY4m(dir + "/in.y4m", w, h, 1);
  // Left 16 columns black, right 16 white, but the bottom-right 8x8 mid grey (R=G=B=100) and the
  // bottom-left 8x8 pure red.
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  // The order of the conditions matters: the two 8x8 corners are tested before the halves they lie
  // in. 77 is the grey level expected for pure red.
  auto want = [](int x, int y) { return y >= 8 && x >= 24 ? 100 : y >= 8 && x < 8 ? 77 : x < 16 ? 0 : 255; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
      const int v = want(x, y);
      // 77 also serves as the marker for red here, which works because no grey area of the picture
      // has that value.
      p[0] = static_cast<uint8_t>(v == 77 ? 255 : v);
      p[1] = p[2] = static_cast<uint8_t>(v == 77 ? 0 : v);
    }
  ASSERT_TRUE(testsupport::WritePng(dir + "/mask.png", w, h, rgb));

  std::string err;
  // The reader is checked by itself first, so a wrong grey level shows up before encoding and
  // decoding can be the cause.
  auto mask = OpenMaskInput(dir + "/mask.png", &err);
  ASSERT_NE(mask, nullptr) << err;
  InputPicture pic;
  ASSERT_TRUE(mask->Next(pic));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(pic.y[static_cast<size_t>(y * w + x)], want(x, y)) << x << "," << y;

  const std::string movie = dir + "/alpha.veld";
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q --quality 100 --alpha-from " + dir + "/mask.png " + dir +
                     "/in.y4m -o " + movie));
  ASSERT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/planes.raw --alpha"));
  const std::vector<uint8_t> got = testsupport::ReadAll(dir + "/planes.raw");
  const size_t colour = static_cast<size_t>(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2));
  ASSERT_EQ(got.size(), colour + static_cast<size_t>(w * h));
  // Exact equality, unlike the 35 dB limit of the other alpha tests: the mask consists of flat
  // areas and is encoded at quality 100.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(got[colour + static_cast<size_t>(y * w + x)], want(x, y)) << x << "," << y;
}

TEST_F(Veldenc, BadInputsLeaveNothing) {
  const std::string movie = dir + "/bad.veld";
  {
    std::ofstream f(dir + "/cut.y4m", std::ios::binary);
    // One 16 x 16 frame needs 256 luma bytes alone, so 100 bytes end inside the first picture.
    f << "YUV4MPEG2 W16 H16 F30:1\nFRAME\n" << std::string(100, 'x');
  }
  {
    std::ofstream f(dir + "/c444.y4m", std::ios::binary);
    f << "YUV4MPEG2 W16 H16 F30:1 C444\n";
  }
  for (const char* in : {"/cut.y4m", "/c444.y4m", "/missing.y4m", "/none001.png"}) {
    EXPECT_NE(0, Shell(std::string(VELDENC_PATH) + " -q " + dir + in + " -o " + movie)) << in;
    EXPECT_FALSE(std::filesystem::exists(movie)) << in;
  }
  size_t files = 0;
  // Counts each name that begins with "bad", which also catches a partial file left beside the
  // output under a longer name.
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.path().filename().string().find("bad") == 0;
  EXPECT_EQ(files, 0u);
}

// The display option goes into the header; the player's open takes it when asked for none,
// doubling the output size as the option says, while the pictures stay the same.
TEST_F(Veldenc, DisplayOption) {
  const int w = 40, h = 24;
  WriteY4m(dir + "/in.y4m", w, h, 4);
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q " + dir + "/in.y4m -o " + dir + "/plain.veld"));
  ASSERT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + dir + "/plain.veld --planes " + dir + "/plain.raw"));
  const std::string plain = ReadText(dir + "/plain.raw");
  // Two empty strings would compare equal below, so the reference must have content.
  ASSERT_FALSE(plain.empty());
  // Expected output size for each option: 1 and 2 double the height, 3 the width, 4 and 5 both,
  // and 6 neither. For 40 x 24, option 4 gives 80 x 48.
  struct Case {
    uint32_t option;
    int32_t out_w, out_h;
  } cases[] = {{1, w, 2 * h}, {2, w, 2 * h}, {3, 2 * w, h}, {4, 2 * w, 2 * h}, {5, 2 * w, 2 * h}, {6, w, h}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string movie = dir + "/d" + std::to_string(c.option) + ".veld";
    ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q --display " + std::to_string(c.option) + " " + dir +
                     "/in.y4m -o " + movie));
    VeldMovie* m = VeldOpen(movie.c_str(), VELD_OPEN_NO_BG_READ);
    ASSERT_NE(m, nullptr) << VeldLastError();
    // The option sits in the bits from 28 up, so option 3 reads as 0x30000000.
    EXPECT_EQ(m->EffectiveFlags & VELD_OPEN_DOUBLING, c.option << 28);
    EXPECT_EQ(m->OutWidth, c.out_w);
    EXPECT_EQ(m->OutHeight, c.out_h);
    VeldClose(m);
    // Asking for none at the open (7) keeps the file's size.
    m = VeldOpen(movie.c_str(), VELD_OPEN_NO_BG_READ | 0x70000000u);
    ASSERT_NE(m, nullptr) << VeldLastError();
    EXPECT_EQ(m->EffectiveFlags & VELD_OPEN_DOUBLING, 0u);
    EXPECT_EQ(m->OutWidth, w);
    EXPECT_EQ(m->OutHeight, h);
    VeldClose(m);
    // The cases share d.raw, so from the second one on the file already exists.
    ASSERT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/d.raw -y"));
    // A plain comparison keeps a failure from printing both raw files.
    EXPECT_TRUE(ReadText(dir + "/d.raw") == plain);
  }
  for (const char* bad : {"0", "7", "x", "3x", ""}) {
    // 0 and 7 lie just outside the range 1 to 6, and "3x" has a valid start. The quotes keep the
    // empty value as an argument of its own; without them --display would take the input path as
    // its value.
    EXPECT_EQ(2 << 8, Shell(std::string(VELDENC_PATH) + " -q --display '" + bad + "' " + dir + "/in.y4m -o " + dir +
                            "/bad.veld"))
        << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.veld"));
}

// Without a terminal the encoder writes nothing but the summary.
TEST_F(Veldenc, NoTerminalNoProgress) {
  WriteY4m(dir + "/in.y4m", 16, 16, 30);
  // Calls std::system directly because Shell would append a second redirection of stderr, and
  // err.txt would stay empty.
  ASSERT_EQ(0, std::system((std::string(VELDENC_PATH) + " " + dir + "/in.y4m -o " + dir + "/out.veld 2> " + dir +
                            "/err.txt")
                               .c_str()));
  const std::string err = ReadText(dir + "/err.txt");
  // A carriage return would mean that a progress line had been redrawn in place.
  EXPECT_EQ(err.find('\r'), std::string::npos) << err;
  EXPECT_EQ(err.find(dir + "/out.veld: 30 frames"), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(VeldencProgress, LineText) {
  // The bar and the percentage round down: 89 of 90 fills 23 of 24 cells and shows 98%. The
  // remaining time rounds up: 993 frames at 3.5 per second are 283.7 s, shown as 4:44. The done
  // count is padded to the width of the total, and a total smaller than the count is raised to it.
  struct Case {
    uint64_t done, total;
    double seconds;
    const char* text;
  } cases[] = {
      {0, 90, 0.0, "[........................]  0/90    0%  0.0 fps  ETA --:--"},
      {45, 90, 1.5, "[############............] 45/90   50%  30.0 fps  ETA 0:02"},
      {89, 90, 2.0, "[#######################.] 89/90   98%  44.5 fps  ETA 0:01"},
      {90, 90, 3.0, "[########################] 90/90  100%  30.0 fps  ETA 0:00"},
      {7, 1000, 2.0, "[........................]    7/1000    0%  3.5 fps  ETA 4:44"},
      {10, 36010, 10.0, "[........................]    10/36010    0%  1.0 fps  ETA 10:00:00"},
      {120, 100, 4.0, "[########################] 120/120  100%  30.0 fps  ETA 0:00"},  // the total was short
      {45, 0, 1.5, "frame 45  30.0 fps"},                                               // no total
      {0, 0, 0.0, "frame 0  0.0 fps"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.done, c.total, c.seconds), c.text);
  // The fourth argument is the bar's width in cells, so half done fills two of four.
  EXPECT_EQ(ProgressLine(3, 6, 1.0, 4), "[##..] 3/6   50%  3.0 fps  ETA 0:01");
  EXPECT_EQ(ProgressClock(59), "0:59");
  EXPECT_EQ(ProgressClock(3600), "1:00:00");
}

// The inputs' own count of their pictures, which the progress line shows as its total.
TEST_F(Veldenc, InputsCountTheirPictures) {
  std::string err;
  WriteY4m(dir + "/in.y4m", 36, 20, 12);
  auto y4m = OpenPictureInput(dir + "/in.y4m", &err);
  ASSERT_TRUE(y4m) << err;
  EXPECT_EQ(y4m->CountFrames(), 12u);
  // A pipe has no size: unknown.
  const std::string fifo = dir + "/pipe.y4m";
  // Opening a FIFO for writing blocks until someone opens it for reading, and the reader is this
  // process. The cat must therefore run in the background, or the shell command would not return.
  ASSERT_EQ(0, Shell("mkfifo " + fifo + " && (cat " + dir + "/in.y4m > " + fifo + " &)"));
  auto piped = OpenPictureInput(fifo, &err);
  ASSERT_TRUE(piped) << err;
  // 0 stands for an unknown count, the same value that makes ProgressLine leave out the bar and
  // the remaining time.
  EXPECT_EQ(piped->CountFrames(), 0u);
  InputPicture pic;
  int n = 0;
  while (piped->Next(pic)) ++n;
  // Asking for the count must not use up pictures: all 12 can still be read.
  EXPECT_EQ(n, 12);

  for (int i = 3; i <= 7; ++i) ASSERT_TRUE(WriteSeededPng(dir + "/seq" + std::to_string(i) + ".png", 8, 8, i));
  ASSERT_TRUE(WriteSeededPng(dir + "/seq9.png", 8, 8, 9));  // after a gap: not part of the run
  auto seq = OpenPictureInput(dir + "/seq3.png", &err);
  ASSERT_TRUE(seq) << err;
  // The run starts at the number given, not at 1, so 3 to 7 make five pictures.
  EXPECT_EQ(seq->CountFrames(), 5u);
  n = 0;
  while (seq->Next(pic)) ++n;
  EXPECT_EQ(n, 5);

  // A picture without a number is one frame.
  ASSERT_TRUE(WriteSeededPng(dir + "/still.PNG", 8, 8, 1));
  // The upper-case extension must be recognised too.
  auto still = OpenPictureInput(dir + "/still.PNG", &err);
  ASSERT_TRUE(still) << err;
  EXPECT_EQ(still->CountFrames(), 1u);
  // The limit of 10 in the loop ends the test if the reader hands out the same picture again and
  // again.
  n = 0;
  while (still->Next(pic) && n < 10) ++n;
  EXPECT_EQ(n, 1);
}

}  // namespace
