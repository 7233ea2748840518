// A movie whose file was cut short (as `head -c` leaves it): the library knows which frames
// are there and names the first missing one; the tools and the player use what is there and
// say that the rest is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "player/app/player_app.h"
#include "player/player_settings.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_files.h"
#include "tests/tools/tool_run.h"
#include "veld/format/veld_movie.h"
#include "veld/timing/timing.h"

namespace {

using tooltest::ReadFileText;
using tooltest::RunTool;

constexpr uint32_t kFrames = 60, kKept = 20;

class TruncatedMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("truncated");
    ASSERT_FALSE(dir.empty());
    full = dir + "/full.vel";
    half = dir + "/half.vel";
    ASSERT_TRUE(veldplay_test::WriteTestMovie(full, 32, 32, kFrames, 30, true));
    VeldMovie* m = VeldOpen(full.c_str(), VELD_OPEN_NO_BG_READ);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FramesPresent, kFrames);
    // The file ends in the middle of frame kKept + 1.
    const uint32_t start = m->FrameIndex[kKept] & ~1u, end = m->FrameIndex[kKept + 1] & ~1u;
    VeldClose(m);
    bytes = ReadFileText(full);
    bytes.resize(start + (end - start) / 2);
    tooltest::WriteFileText(half, bytes);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir, full, half, bytes;
};

// Every way of reading the frames: the read ring with and without the background reader,
// the whole file read at open, and a movie in memory.
TEST_F(TruncatedMovie, LibraryDecodesTheFramesThereAndNamesTheEnd) {
  struct Way {
    const char* name;
    uint32_t flags;
    bool memory;
  } ways[] = {{"ring", VELD_OPEN_NO_BG_READ, false},
              {"background", 0, false},
              {"whole file", VELD_OPEN_WHOLE_FILE, false},
              {"memory", VELD_OPEN_NO_BG_READ, true}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    VeldMovie* m = w.memory ? VeldOpenMemory(bytes.data(), bytes.size(), w.flags) : VeldOpen(half.c_str(), w.flags);
    ASSERT_NE(m, nullptr) << VeldLastError();
    EXPECT_EQ(m->FrameCount, kFrames);
    EXPECT_EQ(m->FramesPresent, kKept);
    for (uint32_t n = 1; n <= kKept; ++n) {
      ASSERT_EQ(VeldDecodeFrame(m), 0) << "frame " << n;
      ASSERT_EQ(m->ReadFailed, 0) << "frame " << n;
      VeldAdvanceFrame(m);
    }
    EXPECT_EQ(VeldDecodeFrame(m), 1);
    EXPECT_STREQ(VeldLastError(), "The file ends at frame 20 of 60.");
    VeldClose(m);
  }
}

TEST_F(TruncatedMovie, InfoWarnsAndAudioKeepsWhatIsThere) {
  tooltest::ToolResult r = RunTool(tooltest::kVeldtool + " info " + half);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("veldtool info: warning: " + half + ": the file ends at frame 20 of 60"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\npresent:     20 of 60 frames"), std::string::npos) << r.out;
  r = RunTool(tooltest::kVeldtool + " info " + full);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("present:"), std::string::npos);

  ASSERT_EQ(RunTool(tooltest::kVeldtool + " audio " + full + " -o " + dir + "/full.wav").exit_code, 0);
  r = RunTool(tooltest::kVeldtool + " audio " + half + " -o " + dir + "/half.wav");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(half + ": the file ends at frame 20 of 60; the sound stopped early"), std::string::npos)
      << r.err;
  // The sound of the frames that are there, sample for sample (the headers differ only in
  // their lengths).
  const std::string whole = ReadFileText(dir + "/full.wav"), part = ReadFileText(dir + "/half.wav");
  ASSERT_GT(part.size(), 44u + 1000u);
  ASSERT_LT(part.size(), whole.size());
  EXPECT_EQ(part.substr(44), whole.substr(44, part.size() - 44));
}

TEST_F(TruncatedMovie, PlayerPlaysWhatIsThereAndFails) {
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{}, {"/S"}, {"/P"}, {"/P", "/S"}}) {
    std::vector<std::string> args = {half, "/F"};
    args.insert(args.end(), extra.begin(), extra.end());
    const veldplay_test::RunResult r = veldplay_test::RunProgram(tooltest::kVeldplay, args, 60000);
    EXPECT_EQ(r.exit_code, 1) << args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find("The file ends at frame 20 of 60."), std::string::npos) << r.err;
  }
  // In this process: the loop goes on up to the first missing frame.
  veldplay::PlayerHooks hooks;
  int32_t last = 0;
  hooks.on_turn = [&](int32_t frame, bool logo) {
    if (!logo) last = std::max(last, frame);
  };
  veldplay::PlayerLaunch launch;
  const char* argv[] = {half.c_str(), "/F"};
  launch.command_line = veldplay::JoinArguments(2, argv);
  launch.program_path = "/nonexistent/veldplay";
  launch.settings_block = std::string(512, '~');
  launch.hooks = &hooks;
  EXPECT_EQ(veldplay::PlayerMain(launch), 1);
  EXPECT_EQ(last, static_cast<int32_t>(kKept + 1));
}

}  // namespace
