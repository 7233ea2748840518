// Our writer's files decoded by an independent reader (the Python imaging library's FLI
// decoder) give the same pixels as the frames written. That reader takes the palette only
// from the first frame, so later palettes are compared through our own reader only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil_flic.h"
#include "tests/support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kScript[] = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
with open(sys.argv[2], 'wb') as out:
    pal = im.getpalette()
    out.write(bytes((pal + [0] * 768)[:768]))
    for i in range(im.n_frames):
        im.seek(i)
        out.write(im.tobytes())
)";

// The system's interpreter first: the Debian package installs the library for it, and a
// python3 earlier on the search path may be another installation.
std::string PythonWithPil() {
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) return python;
  return "";
}

TEST(FlicIndependentReader, AgreesFrameForFrame) {
  const std::string python = PythonWithPil();
  if (python.empty()) GTEST_SKIP() << "python3-pil is not installed (scripts/install-deps installs it)";
  testsupport::TempDir dir("flic_pil");
  const std::string script = dir.File("dump.py");
  testsupport::WriteBytes(script, kScript);
  std::mt19937 rng(11);
  for (auto [width, height] : {std::pair{320, 200}, std::pair{64, 48}, std::pair{318, 37}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const size_t area = size_t(width) * height;
    std::vector<Bytes> frames;
    Bytes pic(area), pal(768);
    for (auto& v : pal) v = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < area; ++i) pic[i] = static_cast<uint8_t>((i % width) / 9 + (i / width) / 4);
    const std::string path = dir.File("pil.flc");
    TOVOFlic* w = TOVOFlicCreate(path.c_str(), width, height, 40);
    ASSERT_NE(w, nullptr);
    for (int f = 0; f < 14; ++f) {
      if (f == 5) {
        for (auto& v : pic) v = static_cast<uint8_t>(rng());  // no delta is shorter: stored raw
      } else if (f == 9) {
        pal[30] ^= 0x55;  // palette only
      } else if (f == 11) {
        // A lone change far into its row: the skip runs past one packet's limit.
        for (int y = 0; y < height; y += 5) pic[size_t(y) * width + size_t(std::min(300, width - 2))] ^= 1;
      } else if (f != 3) {  // frame 3 is unchanged
        for (int k = 0; k < 40 * f; ++k) {
          const size_t at = rng() % area;
          const size_t n = std::min<size_t>(rng() % 200, area - at);
          std::memset(&pic[at], static_cast<int>(rng() % 5), n);
        }
      }
      frames.push_back(pic);
      ASSERT_EQ(TOVOFlicPutNext(w, pic.data(), f == 0 || f == 9 ? pal.data() : nullptr), 1);
    }
    TOVOFlicClose(w);
    const std::string raw = dir.File("pil.raw");
    ASSERT_EQ(std::system((python + " " + script + " " + path + " " + raw).c_str()), 0);
    const Bytes got = testsupport::ReadAll(raw);
    ASSERT_EQ(got.size(), 768 + frames.size() * area);
    TOVFlic* r = TOVFlicOpen(path.c_str());
    ASSERT_NE(r, nullptr);
    Bytes ours(size_t(r->pitch) * r->padded_height);
    TOVFlicGetNext(r, ours.data());
    EXPECT_EQ(0, std::memcmp(got.data(), r->palette, 768)) << "first palette";
    TOVFlicClose(r);
    for (size_t f = 0; f < frames.size(); ++f)
      EXPECT_EQ(0, std::memcmp(&got[768 + f * area], frames[f].data(), area)) << "frame " << f;
  }
}

}  // namespace
