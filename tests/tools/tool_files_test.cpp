// Every file the tools take: a directory, an unreadable name, an output that is one of the
// inputs or that already exists. Each gives a clear error naming the file and leaves every
// file as it was; -y replaces an existing output.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/player_fixture.h"
#include "tests/support/temp_files.h"
#include "tests/tools/tool_run.h"

namespace {

using tooltest::kVeldbind;
using tooltest::kVeldenc;
using tooltest::kVeldtool;
using tooltest::ReadFileText;
using tooltest::RunTool;

class ToolFileSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("tool_safety");
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directory(dir + "/DIR");
    ASSERT_TRUE(veldplay_test::WriteTestMovie(dir + "/m.vel", 32, 32, 10, 10, true));
    {
      std::ofstream y4m(dir + "/in.y4m", std::ios::binary);
      y4m << "YUV4MPEG2 W16 H16 F10:1 C420jpeg\n";
      for (int i = 0; i < 3; ++i) y4m << "FRAME\n" << std::string(16 * 16 + 2 * 8 * 8, static_cast<char>(40 * i));
    }
    // The sound as the movie's own track, so that it is a valid wave file.
    ASSERT_EQ(RunTool(kVeldtool + " audio " + dir + "/m.vel -o " + dir + "/in.wav").exit_code, 0);
    // The copy of the player that veldbind copies (the player itself).
    ASSERT_TRUE(veldplay_test::CopyFile(VELDPLAY_PATH, dir + "/player"));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

struct Refusal {
  std::string command;  // with {} for the test folder
  std::string message;  // part of stderr, with {} for the test folder
};

std::string Fill(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

TEST_F(ToolFileSafety, DirectoriesAndMissingFilesAreNamedNotCrashedOn) {
  const std::string bind = kVeldbind + " --player {}/player ";
  const Refusal cases[] = {
      {kVeldenc + " {}/in.y4m --audio {}/DIR -o {}/o.vel", "veldenc: {}/DIR: is a directory, not a file"},
      {kVeldenc + " {}/in.y4m --audio {}/none.wav -o {}/o.vel", "veldenc: {}/none.wav: No such file or directory"},
      {kVeldenc + " {}/in.y4m --alpha-from {}/DIR -o {}/o.vel", "veldenc: {}/DIR: is a directory"},
      {kVeldenc + " {}/DIR -o {}/o.vel", "veldenc: {}/DIR: is a directory"},
      {kVeldenc + " {}/in.y4m -o {}/DIR", "veldenc: {}/DIR: is a directory; give a file name"},
      {kVeldtool + " audio --encode {}/DIR --level 20 -o {}/o.vel", "veldtool audio: {}/DIR: is a directory"},
      {kVeldtool + " audio {}/m.vel -o {}/DIR", "veldtool audio: {}/DIR: is a directory; give a file name"},
      {kVeldtool + " audio {}/DIR -o {}/o.wav", "veldtool audio: {}/DIR: is a directory"},
      {kVeldtool + " info {}/DIR", "veldtool info: {}/DIR: is a directory"},
      {kVeldtool + " info {}/none.vel", "veldtool info: {}/none.vel: Error opening file. (No such file or directory)"},
      {kVeldtool + " decode {}/DIR --counts", "veldtool decode: {}/DIR: is a directory"},
      {kVeldtool + " decode {}/m.vel --planes {}/DIR", "veldtool decode: {}/DIR: is a directory; give a file name"},
      {kVeldtool + " decode {}/m.vel --rgb {}/DIR --format Rgb24", "veldtool decode: {}/DIR: is a directory"},
      {kVeldtool + " seek {}/DIR 1 --png {}/o.png", "veldtool seek: {}/DIR: is a directory"},
      {bind + "{}/DIR {}/out", "veldbind: {}/DIR: is a directory, not a file"},
      {bind + "{}/m.vel {}/DIR", "veldbind: {}/DIR: is a directory; give a file name"},
      {kVeldbind + " --player {}/DIR {}/m.vel {}/out", "veldbind: the player: {}/DIR: is a directory"},
  };
  for (const Refusal& c : cases) {
    const tooltest::ToolResult r = RunTool(Fill(c.command, dir));
    EXPECT_EQ(r.exit_code, 1) << c.command << "\n" << r.err;
    EXPECT_NE(r.err.find(Fill(c.message, dir)), std::string::npos) << c.command << "\n" << r.err;
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(P("o.vel")));
  EXPECT_FALSE(std::filesystem::exists(P("out")));
}

// An output that is one of the inputs, by any name, is refused and the input kept whole,
// even with -y.
TEST_F(ToolFileSafety, OutputThatIsAnInputIsRefused) {
  std::filesystem::create_symlink(P("m.vel"), P("link.vel"));
  const std::string movie = ReadFileText(P("m.vel")), y4m = ReadFileText(P("in.y4m")),
                    wav = ReadFileText(P("in.wav")), player = ReadFileText(P("player"));
  const Refusal cases[] = {
      {kVeldenc + " -y {}/in.y4m -o {}/in.y4m", "veldenc: {}/in.y4m: is the same file as the input {}/in.y4m"},
      {kVeldenc + " -y {}/in.y4m --audio {}/in.wav -o {}/./in.wav", "is the same file as the input {}/in.wav"},
      {kVeldbind + " -y --player {}/player {}/m.vel {}/m.vel", "veldbind: {}/m.vel: is the same file as the input"},
      {kVeldbind + " -y --player {}/player {}/m.vel {}/player", "veldbind: {}/player: is the same file"},
      {kVeldtool + " audio -y {}/m.vel -o {}/link.vel", "veldtool audio: {}/link.vel: is the same file as the input {}/m.vel"},
      {kVeldtool + " audio -y --encode {}/in.wav --level 20 -o {}/in.wav", "is the same file as the input"},
      {kVeldtool + " decode {}/m.vel --planes {}/link.vel -y", "is the same file as the input {}/m.vel"},
      {kVeldtool + " decode {}/m.vel --rgb {}/m.vel --format Rgb24 -y", "is the same file as the input"},
  };
  for (const Refusal& c : cases) {
    const tooltest::ToolResult r = RunTool(Fill(c.command, dir));
    EXPECT_EQ(r.exit_code, 1) << c.command << "\n" << r.err;
    EXPECT_NE(r.err.find(Fill(c.message, dir)), std::string::npos) << c.command << "\n" << r.err;
  }
  EXPECT_EQ(ReadFileText(P("m.vel")), movie);
  EXPECT_EQ(ReadFileText(P("in.y4m")), y4m);
  EXPECT_EQ(ReadFileText(P("in.wav")), wav);
  EXPECT_EQ(ReadFileText(P("player")), player);
}

// Without a terminal nobody can answer the question: the existing file stays and the error
// says how to replace it; with -y (or --force) it is replaced.
TEST_F(ToolFileSafety, ExistingOutputIsReplacedOnlyWithYes) {
  struct Case {
    std::string command;  // {} the folder, OUT the output file
    std::string out;
  } cases[] = {
      {kVeldenc + " -q {}/in.y4m -o OUT", "o.vel"},
      {kVeldbind + " --player {}/player {}/m.vel OUT", "selfplay"},
      {kVeldtool + " audio {}/m.vel -o OUT", "o.wav"},
      {kVeldtool + " audio --encode {}/in.wav --level 20 -o OUT", "s.vel"},
      {kVeldtool + " decode {}/m.vel --planes OUT", "p.raw"},
      {kVeldtool + " decode {}/m.vel --rgb OUT --format Rgb565", "p.rgb"},
      {kVeldtool + " decode {}/m.vel --png {}/frames", "frames/frame00001.png"},
      {kVeldtool + " seek {}/m.vel 3 --png OUT", "s.png"},
  };
  std::filesystem::create_directory(P("frames"));
  for (const Case& c : cases) {
    const std::string out = P(c.out);
    std::string command = Fill(c.command, dir);
    if (command.find("OUT") != std::string::npos) command.replace(command.find("OUT"), 3, out);
    tooltest::WriteFileText(out, "old");
    tooltest::ToolResult r = RunTool(command);
    EXPECT_EQ(r.exit_code, 1) << command << "\n" << r.err;
    EXPECT_NE(r.err.find(out + ": exists; not replaced (give -y to replace it)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileText(out), "old") << command;
    for (const char* yes : {" -y", " --force"}) {
      tooltest::WriteFileText(out, "old");
      r = RunTool(command + yes);
      EXPECT_EQ(r.exit_code, 0) << command << yes << "\n" << r.err;
      EXPECT_NE(ReadFileText(out), "old") << command << yes;
    }
  }
}

// On a terminal the tool asks, and the answer decides: yes replaces the file, no keeps it.
TEST_F(ToolFileSafety, TheQuestionOnATerminalDecides) {
  const std::string out = P("s.png");
  for (const bool yes : {true, false}) {
    tooltest::WriteFileText(out, "old");
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string movie = P("m.vel");
      ::execl(kVeldtool.c_str(), "veldtool", "seek", movie.c_str(), "2", "--png", out.c_str(), nullptr);
      ::_exit(127);
    }
    // Wait for the question, answer it, then read to the end.
    std::string seen;
    bool answered = false;
    for (;;) {
      pollfd p{terminal, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) break;
      char buf[256];
      const ssize_t n = ::read(terminal, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
      if (!answered && seen.find("[y/N] ") != std::string::npos) {
        ASSERT_EQ(::write(terminal, yes ? "y\n" : "n\n", 2), 2);
        answered = true;
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(answered) << seen;
    EXPECT_NE(seen.find("File " + out + " exists, overwrite? [y/N] "), std::string::npos) << seen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), yes ? 0 : 1) << seen;
    EXPECT_EQ(ReadFileText(out) == "old", !yes) << seen;
  }
}

}  // namespace
