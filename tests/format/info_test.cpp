/*
 * Writes a small movie, runs the built veldtool on it through a shell and checks printed text and
 * exit code, for a good file and for a missing one.
 */
#include <gtest/gtest.h>

#include <array>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/small_movies.h"

namespace {

// Runs veldtool with the arguments; returns its output and exit code.
std::pair<std::string, int> RunTool(const std::string& args) {
  // popen returns the output stream alone, so the error text is merged into it.
  std::string cmd = std::string(VELDTOOL_PATH) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 256> buf;
  while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  // Without a process the status is -1, which like a death by signal ends up as exit code -1.
  int status = p ? ::pclose(p) : -1;
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(Info, DescribesAMovieAndReportsErrors) {
  veldtest::TempDir dir;
  veld::MovieSpec spec;
  spec.Revision = 'h';
  spec.Width = 320;
  spec.Height = 240;
  spec.RateNum = 15;
  spec.Tracks = {{4096, 22050 | veld::kTrackDct | veld::kTrack16Bit | veld::kTrackStereo, 3}};
  veld::MovieWriter w(spec);
  // Keyframes fall on i = 0, 5, 10 and 15, hence 4; the large payload at i = 7 is frame 8 counted
  // from 1.
  for (uint32_t i = 0; i < 20; ++i) w.AddFrame(veldtest::Payload(i == 7 ? 4000 : 400, i), i % 5 == 0);
  std::string path = dir.File("info.veld");
  ASSERT_TRUE(w.WriteFile(path));
  auto [out, code] = RunTool("info " + path);
  EXPECT_EQ(code, 0) << out;
  for (const char* want : {"revision:    h (old codes)", "picture:     320 x 240", "rate:        15 / 1",
                           "frames:      20 (index count 20), 4 keyframes", "frame 8;",
                           "track 0: id 3, 22050 Hz, stereo, 16-bit, variant dct, buffer 4096 bytes", "memory:"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;

  auto [bad, bad_code] = RunTool("info " + dir.File("missing.veld"));
  EXPECT_EQ(bad_code, 1);
  EXPECT_NE(bad.find("Error opening file."), std::string::npos) << bad;
}
