// tovtool frames: the dump format, the switch line and its errors.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_files.h"
#include "util/endian.h"

namespace {

using Bytes = std::vector<uint8_t>;

int RunTovtool(const std::string& args) {
  const int rc = std::system((std::string(TOVTOOL_PATH) + " " + args + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TovtoolFrames, WritesEveryOutputFrameAsBgrWords) {
  const std::string dir = testsupport::MakeTempDir("tovframes");
  ASSERT_FALSE(dir.empty());
  // 4x2 raw frames at 25 a second; frame i is palette index i; entry e is (e, 2e, 3e).
  Bytes raw = {'R', 'A', 'W', 'B'};
  veld::AppendLE32(raw, 4);
  veld::AppendLE32(raw, 4);
  veld::AppendLE32(raw, 2);
  veld::AppendLE32(raw, 4000);
  veld::AppendLE32(raw, 0);
  for (int e = 0; e < 256; ++e) {
    raw.push_back(uint8_t(e));
    raw.push_back(uint8_t(2 * e));
    raw.push_back(uint8_t(3 * e));
  }
  for (uint8_t i = 0; i < 4; ++i) {
    veld::AppendLE32(raw, 1);
    raw.insert(raw.end(), 8, uint8_t(10 + i));
  }
  const std::string in = dir + "/clip.raw", out = dir + "/out.raw";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), long(raw.size()));

  // Half rate, a 3x1 window at x 1: frames 0 and 2, three pixels each.
  ASSERT_EQ(RunTovtool("frames " + in + " -o " + out + " --png " + dir + " -- '/A25;2' /X1 /W3 /H1"), 0);
  const Bytes dump = ReadAll(out);
  Bytes want;
  for (int v : {10, 12})
    for (int p = 0; p < 3; ++p) want.insert(want.end(), {uint8_t(3 * v), uint8_t(2 * v), uint8_t(v), 0});
  EXPECT_EQ(dump, want);
  EXPECT_FALSE(ReadAll(dir + "/frame000001.png").empty());

  // 8-bit: the palette, then the window's indices; the source's own palette and pixels.
  ASSERT_EQ(RunTovtool("frames " + in + " -o " + out + " -- /Z1 /W3 /H1 /X1"), 0);
  const Bytes dump8 = ReadAll(out);
  ASSERT_EQ(dump8.size(), size_t(4 * (768 + 3)));
  EXPECT_TRUE(std::equal(dump8.begin(), dump8.begin() + 768, raw.begin() + 24));
  EXPECT_EQ(Bytes(dump8.begin() + 768, dump8.begin() + 771), (Bytes{10, 10, 10}));
  EXPECT_EQ(Bytes(dump8.end() - 3, dump8.end()), (Bytes{13, 13, 13}));

  EXPECT_EQ(RunTovtool("frames " + in), 2);                         // no output
  EXPECT_EQ(RunTovtool("frames " + dir + "/none.raw -o " + out), 1);  // no input
  EXPECT_EQ(RunTovtool("--help"), 0);
}

}  // namespace
