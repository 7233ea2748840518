// The command-line encoder: y4m and PNG inputs with a sound track make movies the tools
// read back with the right size, frame count, key frames and track; bad inputs fail
// cleanly and leave no file behind.
#include <png.h>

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

#include "tests/support/temp_files.h"

namespace {

std::string TempDir() { return testsupport::MakeTempDir("veldenc"); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the status of std::system, 0 for success. Error text is dropped because some tests make
// the tool fail on purpose.
int Shell(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }

// Each test gets its own directory, and TearDown removes it even when an ASSERT ended the test
// early.
class Veldenc : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. When the tool
  // fails, the caller's searches then fail on the returned text as well.
  std::string Info(const std::string& movie) {
    EXPECT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " info " + movie + " > " + dir + "/info.txt"));
    return ReadText(dir + "/info.txt");
  }
  std::string dir;
};

TEST_F(Veldenc, Y4mWithSound) {
  const int w = 36, h = 20, frames = 12;
  {
    // The enclosing braces close the stream, which flushes the file before the encoder opens it.
    std::ofstream y4m(dir + "/in.y4m", std::ios::binary);
    y4m << "YUV4MPEG2 W" << w << " H" << h << " F25:1 Ip A1:1 C420jpeg\n";
    for (int i = 0; i < frames; ++i) {
      y4m << "FRAME\n";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) y4m.put(static_cast<char>((x + 2 * i) * 6 + y));
      // Both chroma planes are written in one run, 2 * 18 * 10 = 360 bytes, with a value that
      // rises by one per frame.
      for (int k = 0; k < 2 * ((w + 1) / 2) * ((h + 1) / 2); ++k) y4m.put(static_cast<char>(128 + i));
    }
  }
  output::WaveSound sound;
  sound.sampleRate = 22050;
  sound.channels = 1;
  // Half a second of a sawtooth, 11025 samples between -8000 and 7900, close to the 0.48 seconds
  // that 12 frames last at 25 per second.
  for (int k = 0; k < 22050 / 2; ++k) sound.samples.push_back(static_cast<int16_t>((k * 300) % 16000 - 8000));
  std::string err;
  ASSERT_TRUE(output::WriteWaveFile(dir + "/in.wav", sound, &err)) << err;
  const std::string movie = dir + "/out.veld";
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q " + dir + "/in.y4m --keyint 5 --audio " + dir +
                   "/in.wav:7 -o " + movie));
  std::string info = Info(movie);
  EXPECT_NE(info.find("36 x 20"), std::string::npos) << info;
  EXPECT_NE(info.find("25 / 1"), std::string::npos) << info;
  // The trailing space ends the number, so a count such as 120 would not match.
  EXPECT_NE(info.find("frames:      12 "), std::string::npos) << info;
  // With --keyint 5, twelve frames have keyframes at 0, 5 and 10.
  EXPECT_NE(info.find("3 keyframes"), std::string::npos) << info;
  // The id comes from the \":7\" after the sound file's name on the command line.
  EXPECT_NE(info.find("id 7, 22050 Hz"), std::string::npos) << info;
  EXPECT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/p.raw"));
  // Planes are written at the picture's size without padding: 12 * (720 + 360) = 12960 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir + "/p.raw"),
            static_cast<uintmax_t>(frames * (w * h + 2 * 18 * 10)));
}

TEST_F(Veldenc, NumberedPngs) {
  const int w = 24, h = 16;
  for (int i = 1; i <= 3; ++i) {
    std::vector<uint8_t> rgb(w * h * 3);
    // The picture number shifts every sample by 20, so the three pictures differ.
    for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<uint8_t>(k * 7 + i * 20);
    png_image img;
    // libpng's simplified interface wants the structure zeroed, with the version set, before use.
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGB;
    char name[64];
    std::snprintf(name, sizeof(name), "/pic%03d.png", i);
    ASSERT_TRUE(png_image_write_to_file(&img, (dir + name).c_str(), 0, rgb.data(), 0, nullptr));
  }
  const std::string movie = dir + "/png.veld";
  // Only the first picture is named; the encoder has to find the others by counting up, which the
  // frame count of 3 below confirms. The rate is given because a set of pictures has none of its
  // own.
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
      // Three kinds of area: opaque on the right, with an edge that moves one column left per
      // frame; transparent in the top four rows of the rest; and a ramp in steps of 20 below them,
      // up to 220 at column 11.
      rgba[k * 4 + 3] = static_cast<uint8_t>(x + i >= 12 ? 255 : (y < 4 ? 0 : x * 20));
      alpha.push_back(rgba[k * 4 + 3]);
    }
    png_image img;
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGBA;
    char name[64];
    std::snprintf(name, sizeof(name), "/rgba%03d.png", i + 1);
    ASSERT_TRUE(png_image_write_to_file(&img, (dir + name).c_str(), 0, rgba.data(), 0, nullptr));
  }
  const std::string movie = dir + "/alpha.veld";
  ASSERT_EQ(0, Shell(std::string(VELDENC_PATH) + " -q --alpha --quality 90 " + dir + "/rgba001.png -o " + movie));
  ASSERT_EQ(0, Shell(std::string(VELDTOOL_PATH) + " decode " + movie + " --planes " + dir + "/planes.raw --alpha"));
  std::ifstream in(dir + "/planes.raw", std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // In the tool's output each frame's alpha follows its colour planes. Here that is 384 + 2 * 96 =
  // 576 colour bytes and then 384 of alpha, 960 per frame.
  const size_t colour = static_cast<size_t>(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)), plane = w * h;
  ASSERT_EQ(got.size(), frames * (colour + plane));
  double sse = 0;
  for (int i = 0; i < frames; ++i)
    for (size_t k = 0; k < plane; ++k) {
      const double e = got[i * (colour + plane) + colour + k] - alpha[i * plane + k];
      sse += e * e;
    }
  // The coding is lossy, so closeness is measured as a peak signal-to-noise ratio. Above 35 dB
  // means a mean squared error below about 20.6. The floor of 1.0 avoids dividing by zero when the
  // planes are identical.
  EXPECT_GT(10 * std::log10(255.0 * 255.0 * frames * plane / std::max(sse, 1.0)), 35.0);
}

TEST_F(Veldenc, BadInputsLeaveNothing) {
  const std::string movie = dir + "/bad.veld";
  {
    std::ofstream f(dir + "/cut.y4m", std::ios::binary);
    // A 16 x 16 frame with half-size chroma needs 256 + 2 * 64 = 384 bytes, but only 100 follow
    // the frame marker.
    f << "YUV4MPEG2 W16 H16 F30:1\nFRAME\n" << std::string(100, 'x');
  }
  {
    std::ofstream f(dir + "/c444.y4m", std::ios::binary);
    f << "YUV4MPEG2 W16 H16 F30:1 C444\n";
  }
  // The last two names were never created, one for each kind of input.
  for (const char* in : {"/cut.y4m", "/c444.y4m", "/missing.y4m", "/none001.png"}) {
    EXPECT_NE(0, Shell(std::string(VELDENC_PATH) + " -q " + dir + in + " -o " + movie)) << in;
    EXPECT_FALSE(std::filesystem::exists(movie)) << in;
  }
  size_t files = 0;
  // Looks for any name starting with \"bad\", so a partial file left under a longer name is caught
  // too.
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.path().filename().string().find("bad") == 0;
  EXPECT_EQ(files, 0u);
}

}  // namespace
