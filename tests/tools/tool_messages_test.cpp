// What the tools say: bad numbers name their option, help and version, what the encoder
// leaves out, the pictures `seek` writes, refusals of options that cannot be honoured, the
// added lines of `info` (also for a self-playing copy) and the settings veldbind stores.
#include <gtest/gtest.h>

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

class ToolMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("tool_messages");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(veldplay_test::WriteTestMovie(P("m.vel"), 32, 32, 10, 10, true));
    std::ofstream y4m(P("in.y4m"), std::ios::binary);
    y4m << "YUV4MPEG2 W16 H16 F10:1 C420jpeg\n";
    for (int i = 0; i < 4; ++i) y4m << "FRAME\n" << std::string(16 * 16 + 2 * 8 * 8, static_cast<char>(40 * i));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

// Numbers are whole digits in range; anything else is an error that names the option.
TEST_F(ToolMessages, BadNumbersNameTheirOption) {
  const std::string enc = kVeldenc + " -q " + P("in.y4m") + " -o " + P("n.vel");
  struct Case {
    std::string command, message;
  } cases[] = {
      {enc + " --quality abc", "veldenc: --quality: 'abc' is not a whole number from 0 to 100"},
      {enc + " --quality 101", "--quality: '101' is not a whole number from 0 to 100"},
      {enc + " --quality -5", "--quality: '-5' is not"},
      {enc + " --frames 5x", "veldenc: --frames: '5x' is not a whole number"},
      {enc + " --keyint 0", "--keyint: '0' is not a whole number from 1"},
      {enc + " --bitrate 1e3", "--bitrate: '1e3' is not"},
      {enc + " --threads 2.5", "--threads: '2.5' is not"},
      {enc + " --audio-level 20x", "--audio-level: '20x' is not"},
      {enc + " --display 7", "--display: '7' is not a whole number from 1 to 6"},
      {enc + " --rate 25/0", "--rate: '25/0' is not a rate"},
      {enc + " --rate 25fps", "--rate: '25fps' is not a rate"},
      {kVeldtool + " decode " + P("m.vel") + " --counts --frames 3x", "veldtool decode: --frames: '3x' is not"},
      {kVeldtool + " decode " + P("m.vel") + " --png " + P("f") + " --frames x", "veldtool decode: --frames: 'x' is not"},
      {kVeldtool + " audio " + P("m.vel") + " --track 1x -o " + P("a.wav"), "veldtool audio: --track: '1x' is not"},
      {kVeldtool + " audio --encode x.wav --level 1x -o " + P("a.vel"), "veldtool audio: --level: '1x' is not"},
      {kVeldtool + " seek " + P("m.vel") + " 2x --png " + P("s.png"), "veldtool seek: frame N: '2x' is not"},
  };
  for (const Case& c : cases) {
    const tooltest::ToolResult r = RunTool(c.command);
    EXPECT_NE(r.exit_code, 0) << c.command;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(P("n.vel")));
}

TEST_F(ToolMessages, HelpAndVersion) {
  for (const std::string& help : {kVeldenc + " --help", kVeldenc + " -h", kVeldtool + " -h", kVeldtool + " --help",
                                  kVeldtool + " help", kVeldbind + " --help", kVeldtool + " seek -h"}) {
    const tooltest::ToolResult r = RunTool(help);
    EXPECT_EQ(r.exit_code, 0) << help;
    EXPECT_EQ(r.out.find("usage: "), 0u) << help << "\n" << r.out;
  }
  EXPECT_NE(RunTool(kVeldenc + " --help").out.find("-o OUT.vel"), std::string::npos);
  const std::string version = RunTool(kVeldenc + " --version").out;
  EXPECT_EQ(version.find("veldenc (Veld toolkit) "), 0u) << version;
  const std::string number = version.substr(version.rfind(' '));
  EXPECT_EQ(RunTool(kVeldtool + " --version").out, "veldtool (Veld toolkit)" + number);
  EXPECT_EQ(RunTool(kVeldbind + " --version").out, "veldbind (Veld toolkit)" + number);
}

// Sound longer than the pictures, a sound file cut short and a picture sequence with a gap
// are all used as far as they go, and each is said on stderr.
TEST_F(ToolMessages, EncoderSaysWhatItLeavesOut) {
  ASSERT_EQ(RunTool(kVeldtool + " audio " + P("m.vel") + " -o " + P("long.wav")).exit_code, 0);  // one second
  // 4 frames at 25 a second and the lead take 0.91 s of it.
  tooltest::ToolResult r =
      RunTool(kVeldenc + " -q --rate 25 " + P("in.y4m") + " --audio " + P("long.wav") + " -o " + P("a.vel"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("veldenc: " + P("long.wav") + ": the sound lasts 1.000 s; the movie keeps 0.910 s of it "
                                                      "(its 4 frames and the 750 ms lead)"),
            std::string::npos)
      << r.err;
  // Sound that fits says nothing.
  r = RunTool(kVeldenc + " -q " + P("in.y4m") + " --audio " + P("long.wav") + " -o " + P("f.vel"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::string wav = ReadFileText(P("long.wav"));
  wav.resize(wav.size() / 2);
  tooltest::WriteFileText(P("cut.wav"), wav);
  r = RunTool(kVeldenc + " -q " + P("in.y4m") + " --audio " + P("cut.wav") + " -o " + P("b.vel"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("veldenc: warning: " + P("cut.wav") + " ends inside its sound data"), std::string::npos)
      << r.err;
  r = RunTool(kVeldtool + " audio --encode " + P("cut.wav") + " --level 20 -o " + P("c.vel"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("veldtool audio: warning: " + P("cut.wav") + " ends inside its sound data"),
            std::string::npos)
      << r.err;

  std::filesystem::create_directory(P("seq"));
  for (int n : {1, 2, 3, 5, 6}) {
    const std::string png = P("seq/pic0" + std::to_string(n) + ".png");
    ASSERT_EQ(RunTool(kVeldtool + " seek " + P("m.vel") + " " + std::to_string(n) + " --png " + png).exit_code, 0);
  }
  r = RunTool(kVeldenc + " -q " + P("seq/pic01.png") + " -o " + P("d.vel"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("veldenc: warning: " + P("seq/pic04.png") + " is missing: the sequence stops there, although " +
                       P("seq/pic05.png") + " follows"),
            std::string::npos)
      << r.err;
  EXPECT_NE(RunTool(kVeldtool + " info " + P("d.vel")).out.find("frames:      3 "), std::string::npos);
  // A sequence that simply ends is not worth a word.
  r = RunTool(kVeldenc + " -q " + P("seq/pic05.png") + " -o " + P("e.vel"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(ToolMessages, SeekWritesPngWhereAskedFromFrameZero) {
  tooltest::ToolResult r = RunTool(kVeldtool + " seek " + P("m.vel") + " 3 --png " + P("f.jpg"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(P("f.jpg") + ": only PNG pictures are written"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(P("f.jpg")));
  // A missing folder is made, as `decode --png` does; frame 0 is taken as frame 1.
  r = RunTool(kVeldtool + " seek " + P("m.vel") + " 0 --png " + P("new/sub/f.PNG"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, P("new/sub/f.PNG") + ": frame 1 of 10, 32x32\n");
  ASSERT_EQ(RunTool(kVeldtool + " seek " + P("m.vel") + " 1 --png " + P("one.png")).exit_code, 0);
  EXPECT_EQ(ReadFileText(P("new/sub/f.PNG")), ReadFileText(P("one.png")));
}

TEST_F(ToolMessages, OptionsThatCannotBeHonouredAreRefused) {
  ASSERT_EQ(RunTool(kVeldtool + " audio " + P("m.vel") + " -o " + P("s.wav")).exit_code, 0);
  struct Case {
    std::string command, message;
  } cases[] = {
      {kVeldtool + " decode " + P("m.vel") + " --planes " + P("p.raw") + " --alpha",
       "veldtool decode: " + P("m.vel") + ": the movie has no alpha plane (leave out --alpha)"},
      {kVeldtool + " decode " + P("m.vel") + " --png " + P("pngs") + " --alpha", "the movie has no alpha plane"},
      {kVeldtool + " seek " + P("m.vel") + " 2 --png " + P("a.png") + " --alpha", "the movie has no alpha plane"},
      {kVeldtool + " audio --encode " + P("s.wav") + " --level 20 --dct --fft -o " + P("s.vel"),
       "veldtool audio: --dct and --fft exclude each other"},
  };
  for (const Case& c : cases) {
    const tooltest::ToolResult r = RunTool(c.command);
    EXPECT_EQ(r.exit_code, 1) << c.command;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(P("p.raw")));
  EXPECT_FALSE(std::filesystem::exists(P("s.vel")));
  // A movie of sound only has no pictures: counting them gives none, writing them is refused.
  ASSERT_EQ(RunTool(kVeldtool + " audio --encode " + P("s.wav") + " --level 20 -o " + P("s.vel")).exit_code, 0);
  tooltest::ToolResult r = RunTool(kVeldtool + " decode " + P("s.vel") + " --counts");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("the movie holds sound only, no pictures"), std::string::npos) << r.err;
  r = RunTool(kVeldtool + " decode " + P("s.vel") + " --planes " + P("p.raw"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("the movie holds sound only, no pictures"), std::string::npos) << r.err;
}

// The added lines of `info`, for a movie and for its self-playing copy, which reads the same.
TEST_F(ToolMessages, InfoGivesDurationBitRateAndSoundAlsoOfASelfPlayingCopy) {
  const tooltest::ToolResult plain = RunTool(kVeldtool + " info " + P("m.vel"));
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_NE(plain.out.find("\nduration:    1.000 s\n"), std::string::npos) << plain.out;
  const double bytes = static_cast<double>(std::filesystem::file_size(P("m.vel")));
  char rate[64];
  std::snprintf(rate, sizeof rate, "\nbit rate:    %.1f kbit/s\n", bytes * 8 / 1000);
  EXPECT_NE(plain.out.find(rate), std::string::npos) << plain.out;
  // The track is as long as the sound the track extraction gives.
  const size_t at = plain.out.find("\nsound:       track 0 ");
  ASSERT_NE(at, std::string::npos) << plain.out;
  const double seconds = std::stod(plain.out.substr(at + 22));
  const tooltest::ToolResult sound = RunTool(kVeldtool + " audio " + P("m.vel") + " -o " + P("movie.wav"));
  ASSERT_EQ(sound.exit_code, 0) << sound.err;
  const size_t colon = sound.out.find(": ");
  ASSERT_NE(colon, std::string::npos) << sound.out;
  EXPECT_NEAR(seconds, std::stod(sound.out.substr(colon + 2)) / 22050, 0.001) << plain.out << sound.out;
  EXPECT_NE(sound.out.find(" 22050 Hz"), std::string::npos) << sound.out;

  ASSERT_EQ(RunTool(kVeldbind + " --player " + tooltest::kVeldplay + " " + P("m.vel") + " " + P("selfplay")).exit_code, 0);
  const tooltest::ToolResult copy = RunTool(kVeldtool + " info " + P("selfplay"));
  ASSERT_EQ(copy.exit_code, 0) << copy.err;
  const std::string offset = std::to_string(std::filesystem::file_size(tooltest::kVeldplay));
  EXPECT_NE(copy.out.find("\nembedded:    self-playing copy, movie at offset " + offset + "\n"), std::string::npos)
      << copy.out;
  // Apart from its name and the offset line (added at the end), the movie's own report.
  std::string report = copy.out.substr(copy.out.find("\nrevision:"));
  report.erase(report.find("embedded:"), report.find('\n', report.find("embedded:")) + 1 - report.find("embedded:"));
  EXPECT_EQ(report, plain.out.substr(plain.out.find("\nrevision:")));
  EXPECT_EQ(copy.out.find("embedded:"), copy.out.rfind('\n', copy.out.size() - 2) + 1) << "the last line";
  // The other commands read the copy too.
  ASSERT_EQ(RunTool(kVeldtool + " audio " + P("selfplay") + " -o " + P("copy.wav")).exit_code, 0);
  EXPECT_EQ(ReadFileText(P("copy.wav")), ReadFileText(P("movie.wav")));
  // The player program itself holds no movie.
  const tooltest::ToolResult player = RunTool(kVeldtool + " info " + tooltest::kVeldplay);
  EXPECT_EQ(player.exit_code, 1);
  EXPECT_NE(player.err.find("Not a Veld file."), std::string::npos) << player.err;
}

// The settings stored in a copy are read by the player's own switch reader first: one it
// would leave unread would make the copy show its help instead of playing.
TEST_F(ToolMessages, BindChecksTheSettingsWithThePlayersReader) {
  const std::string bind = kVeldbind + " --player " + tooltest::kVeldplay + " " + P("m.vel") + " ";
  tooltest::ToolResult r = RunTool(bind + P("bad") + " --settings '/S /V'");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("veldbind: --settings: the player would not take /V"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(P("bad")));
  r = RunTool(bind + P("bad") + " --settings '/X'");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("would not take /X"), std::string::npos) << r.err;
  r = RunTool(bind + P("good") + " --settings '/S /L2 /F30 /A1 /-L'");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
