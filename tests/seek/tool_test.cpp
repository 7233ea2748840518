// veldtool's picture outputs: seek against decoding every frame, PNG pixels against the raw
// converted frames, and the frame sizes of the raw formats.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/seek/seek_movies.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) { return testsupport::ReadAll(path.string()); }

// Returns 0 only when the command succeeds; other values are the raw status from std::system, so
// tests compare with zero alone. The shell splits args at spaces, so the paths in it must hold
// none.
int Tool(const std::string& args) {
  return std::system((std::string(VELDTOOL_PATH) + " " + args + " >/dev/null 2>&1").c_str());
}

// The RGB pixels of a PNG file, rows packed.
std::vector<uint8_t> PngPixels(const fs::path& path, uint32_t* w, uint32_t* h) {
  // libpng's simplified reader needs a zeroed struct with the version set before the first call.
  // The format must be chosen between the two calls, since PNG_IMAGE_SIZE depends on it and the
  // second call converts to it. A row stride of 0 means packed rows. On failure the result is
  // empty and w and h keep their old values.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
  *w = image.width;
  *h = image.height;
  return px;
}

struct ToolOutputs : ::testing::Test {
  testsupport::TempDir temp{"seek_tool"};
  fs::path dir;
  std::string movie;
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    dir = temp.path();
    const auto bytes = seektest::VideoMovie(10, true);
    ASSERT_FALSE(bytes.empty());
    movie = (dir / "m.vel").string();
    // The temporary stream closes at the end of this statement, so the whole movie is on disk
    // before a test starts the tool.
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(ToolOutputs, SeekPictureEqualsTheDecodedFrameAndPngHoldsTheRgbPixels) {
  const std::string frames = (dir / "frames").string(), rgb = (dir / "f.rgb").string();
  ASSERT_EQ(Tool("decode " + movie + " --png " + frames), 0);
  ASSERT_EQ(Tool("decode " + movie + " --rgb " + rgb + " --format rgb24"), 0);
  const auto raw = ReadAll(rgb);
  const size_t frame_bytes = size_t(seektest::kW) * seektest::kH * 3;
  ASSERT_EQ(raw.size(), frame_bytes * seektest::kFrames);
  // Frame 20 lies between the keyframes 17 and 25, 1 and 40 are the two ends, and 17 is itself a
  // keyframe.
  for (int n : {20, 1, 40, 17}) {
    const fs::path seek_png = dir / ("seek" + std::to_string(n) + ".png");
    ASSERT_EQ(Tool("seek " + movie + " " + std::to_string(n) + " --png " + seek_png.string()), 0);
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", n);
    uint32_t w = 0, h = 0;
    const auto from_seek = PngPixels(seek_png, &w, &h);
    // The size checks also catch an unreadable file: w and h would still be 0, whereas two empty
    // pixel lists would compare as equal below.
    EXPECT_EQ(w, uint32_t(seektest::kW));
    EXPECT_EQ(h, uint32_t(seektest::kH));
    EXPECT_EQ(from_seek, PngPixels(fs::path(frames) / name, &w, &h)) << "frame " << n;
    // Frames count from 1 and the raw file has no headers, so frame 20 starts at 19 * 4608 = 87552
    // bytes.
    EXPECT_TRUE(std::equal(from_seek.begin(), from_seek.end(), raw.begin() + long(frame_bytes) * (n - 1))) << n;
  }
  // Past the end: the last frame, said on stderr.
  ASSERT_EQ(Tool("seek " + movie + " 99 --png " + (dir / "last.png").string()), 0);
  // Compares whole files, not pixels, with a picture written by the loop above, so 40 and 1 must
  // stay in its list.
  EXPECT_EQ(ReadAll(dir / "last.png"), ReadAll(dir / "seek40.png"));
  // Frame 0 is taken as frame 1, as the library takes it.
  ASSERT_EQ(Tool("seek " + movie + " 0 --png " + (dir / "zero.png").string()), 0);
  EXPECT_EQ(ReadAll(dir / "zero.png"), ReadAll(dir / "seek1.png"));
}

TEST_F(ToolOutputs, RawFormatsHaveTheirFrameSizes) {
  struct Case {
    const char* name;
    size_t bytes;
  } cases[] = {{"Palette8", 48 * 32}, {"Rgb565", 48 * 32 * 2}, {"Bgrx32", 48 * 32 * 4}, {"Yv12", 48 * 32 * 3 / 2},
               {"UYVY", 48 * 32 * 2}};
  const std::string out = (dir / "o.raw").string();
  for (const Case& c : cases) {
    // Each round writes to the same path, and the sizes hold only if the old contents are
    // replaced: Bgrx32 leaves 18432 bytes, Yv12 after it just 6912.
    ASSERT_EQ(Tool("decode " + movie + " --frames 3 --rgb " + out + " --format " + c.name + " -y"), 0) << c.name;
    EXPECT_EQ(fs::file_size(out), 3 * c.bytes) << c.name;
  }
  EXPECT_NE(Tool("decode " + movie + " --rgb " + out + " --format Rgb888"), 0);
  EXPECT_NE(Tool("decode " + movie + " --rgb " + out), 0);
}

}  // namespace
