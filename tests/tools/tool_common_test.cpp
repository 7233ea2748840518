// The tools' shared helpers: strict numbers and the checks before reading or writing a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_files.h"
#include "tests/tools/tool_run.h"
#include "tools/common/tool_common.h"

namespace {

// Both limits belong to the range, so 100 passes for 0 to 100 and 101 does not. Leading zeros stay
// decimal ("007" is 7), while signs, spaces and trailing characters are refused. The last two rows
// overflow uint64_t: 18446744073709551616 is UINT64_MAX + 1 and must fail rather than wrap to 0.
TEST(ToolNumbers, OnlyWholeDigitsWithinTheRange) {
  struct Case {
    const char* text;
    uint64_t min, max;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", 0, 100, true, 0},          {"100", 0, 100, true, 100},   {"007", 0, 100, true, 7},
      {"101", 0, 100, false, 0},       {"0", 1, 100, false, 0},      {"abc", 0, 100, false, 0},
      {"5x", 0, 100, false, 0},        {"x5", 0, 100, false, 0},     {"", 0, 100, false, 0},
      {" 5", 0, 100, false, 0},        {"5 ", 0, 100, false, 0},     {"-1", 0, 100, false, 0},
      {"+1", 0, 100, false, 0},        {"1.5", 0, 100, false, 0},    {"1e3", 0, 5000, false, 0},
      {"0x10", 0, 100, false, 0},      {"18446744073709551615", 0, UINT64_MAX, true, UINT64_MAX},
      {"18446744073709551616", 0, UINT64_MAX, false, 0},             {"99999999999999999999999", 0, UINT64_MAX, false, 0},
  };
  for (const Case& c : cases) {
    // The marker 12345 is no row's expected value, so the second check proves that a refused text
    // leaves the caller's variable untouched.
    uint64_t v = 12345;
    EXPECT_EQ(tools::ParseUnsigned(c.text, c.min, c.max, &v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : 12345u) << '"' << c.text << '"';
  }
  EXPECT_EQ(tools::BadNumber("--quality", "abc", 0, 100), "--quality: 'abc' is not a whole number from 0 to 100");
}

TEST(ToolNumbers, Rates) {
  uint32_t n = 0, d = 0;
  ASSERT_TRUE(tools::ParseRate("30000/1001", &n, &d));
  EXPECT_EQ(n, 30000u);
  EXPECT_EQ(d, 1001u);
  ASSERT_TRUE(tools::ParseRate("24", &n, &d));
  EXPECT_EQ(n, 24u);
  EXPECT_EQ(d, 1u);
  // 4294967296 is 2^32, one more than a uint32_t holds; cut to 32 bits it would become 0. Zero is
  // refused on either side of the slash, and a slash needs digits on both sides.
  for (const char* bad : {"", "/", "24/", "/1", "0/1", "24/0", "24/1x", "24:1", "2.5", "4294967296/1"})
    EXPECT_FALSE(tools::ParseRate(bad, &n, &d)) << bad;
}

class ToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("tool_files");
    // A fatal failure here makes gtest skip the test body, which would otherwise build paths such
    // as "/in" at the root of the file system.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(ToolFiles, InputsMustBeReadableFiles) {
  tooltest::WriteFileText(dir + "/in", "x");
  EXPECT_EQ(tools::CheckInputFile(dir + "/in"), "");
  EXPECT_EQ(tools::CheckInputFile(dir), dir + ": is a directory, not a file");
  EXPECT_EQ(tools::CheckInputFile(dir + "/none"), dir + "/none: No such file or directory");
  // Mode 0 does not hinder TearDown, since deleting a file needs write permission on its folder,
  // not on the file.
  if (::geteuid() != 0) {  // root reads anything
    ::chmod((dir + "/in").c_str(), 0);
    EXPECT_EQ(tools::CheckInputFile(dir + "/in"), dir + "/in: Permission denied");
  }
}

// Without a terminal the overwrite question is answered No, so only -y replaces a file.
TEST_F(ToolFiles, OutputsAreNeitherDirectoriesNorInputsNorReplacedUnasked) {
  const std::string in = dir + "/in", out = dir + "/out";
  tooltest::WriteFileText(in, "x");
  // An empty string means the output is accepted. This call needs `out` to be absent, so the file
  // is created only further down.
  EXPECT_EQ(tools::CheckOutputFile(out, {in}, false), "") << "a new file";
  EXPECT_EQ(tools::CheckOutputFile(dir, {in}, true), dir + ": is a directory; give a file name");
  // The last argument is true here, which shows that permission to replace does not override a
  // missing folder.
  EXPECT_EQ(tools::CheckOutputFile(dir + "/no/out", {in}, true),
            dir + "/no/out: cannot be made in " + dir + "/no: No such file or directory");
  EXPECT_EQ(tools::CheckOutputFile(in + "/out", {}, true), in + "/out: cannot be made: " + in + " is not a directory");
  // The same file under other names: itself, through a symbolic link, a hard link, a path with "..".
  ASSERT_EQ(::symlink(in.c_str(), (dir + "/soft").c_str()), 0);
  ASSERT_EQ(::link(in.c_str(), (dir + "/hard").c_str()), 0);
  // The folder must exist, because the system looks up "sub" before it follows the "..".
  std::filesystem::create_directory(dir + "/sub");
  // The input list starts with an empty name and a file that does not exist, so the check has to
  // get past both to find the match. The message gives the output as it was typed and the input as
  // it was listed.
  for (const std::string& same : {in, dir + "/soft", dir + "/hard", dir + "/sub/../in"})
    EXPECT_EQ(tools::CheckOutputFile(same, {"", dir + "/other", in}, true),
              same + ": is the same file as the input " + in + "; give another output name")
        << same;
  tooltest::WriteFileText(out, "old");
  // The question is asked on the terminal only; the tests run without one on standard input.
  if (!::isatty(0)) {
    EXPECT_EQ(tools::CheckOutputFile(out, {in}, false), out + ": exists; not replaced (give -y to replace it)");
  }
  EXPECT_EQ(tools::CheckOutputFile(out, {in}, true), "");
}

}  // namespace
