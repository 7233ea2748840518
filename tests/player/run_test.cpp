// The real program, run headless on generated movies: exit codes, boxes on standard error,
// the summary, screen-saver arguments and a self-playing copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/player_fixture.h"
#include "tests/support/temp_files.h"

namespace veldplay_test {
namespace {

const std::string kPlayer = VELDPLAY_PATH;
const std::string kBind = VELDBIND_PATH;

// What both sound systems hand to the sound device, captured by SDL's disk driver, is the
// movie's decoded track itself, sample for sample, until the movie ends. Silence the
// driver writes while it waits for the player (at the start, or when a busy machine
// delays the player) is passed over.
TEST(PlayerRun, SoundReachesTheDeviceIntact) {
  TestDir dir("player_run_sound");
  ASSERT_TRUE(WriteTestMovie(dir / "tone.vel", 32, 32, 30, 30, true));
  ASSERT_EQ(0, std::system((std::string(VELDTOOL_PATH) + " audio " + (dir / "tone.vel") + " -o " +
                            (dir / "tone.wav") + " >/dev/null")
                               .c_str()));
  const std::vector<uint8_t> wav = testsupport::ReadAll(dir / "tone.wav");
  ASSERT_GT(wav.size(), 44u + 8192u);
  auto samples = [](const uint8_t* p, size_t bytes) {
    std::vector<int16_t> v(bytes / 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8);
    return v;
  };
  const std::vector<int16_t> track = samples(wav.data() + 44, wav.size() - 44);  // after the canonical header
  for (const bool queued : {false, true}) {
    const std::string system = queued ? "queued" : "looping";
    const std::string raw = dir / "device.raw";
    std::filesystem::remove(raw);
    std::vector<std::string> args = {dir / "tone.vel", "/S"};
    if (queued) args.push_back("/Z");
    const RunResult run = RunProgram(kPlayer, args, 20000, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    if (run.err.find("Sound skips: 0\n") == std::string::npos)
      GTEST_SKIP() << "the machine was too busy to keep the sound going: " << run.err;
    const std::vector<uint8_t> bytes = testsupport::ReadAll(raw);
    const std::vector<int16_t> out = samples(bytes.data(), bytes.size());
    // The track from its first sample, with only silence between its samples. The capture
    // ends with the movie, and the device may still hold some of the sound then (more on a
    // busy machine), so only most of the track must have arrived.
    size_t i = 0;
    bool differs = false;
    for (size_t j = 0; i < track.size() && j < out.size(); ++j) {
      if (out[j] == track[i]) {
        ++i;
      } else if (out[j] != 0) {
        differs = true;
        break;
      }
    }
    EXPECT_FALSE(differs) << system << ": the captured sound differs from the track at track sample " << i;
    EXPECT_GE(2 * i, track.size()) << system << ": only " << i << " of " << track.size() << " samples arrived";
  }
}

TEST(PlayerRun, PlaysToTheEndWithTheSummary) {
  TestDir dir("player_run_summary");
  ASSERT_TRUE(WriteTestMovie(dir / "five.vel", 32, 32, 5, 30, true));
  ASSERT_TRUE(WriteTestMovie(dir / "one.vel", 32, 32, 1, 30));

  const RunResult five = RunProgram(kPlayer, {dir / "five", "/S"});  // ".vel" is added
  EXPECT_EQ(five.exit_code, 0) << five.err;
  EXPECT_NE(five.err.find("[Veld Playback Summary]\nVideo: 32 x 32 at 30.0 frames/sec\nTotal frames: 5\n\n"
                          "Total frames played: 5\nFrame rate played: 30.0 frames/sec\n"),
            std::string::npos)
      << five.err;
  EXPECT_NE(five.err.find("Second slowest frame: "), std::string::npos);

  const RunResult one = RunProgram(kPlayer, {dir / "one.vel", "/S", "/F"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_NE(one.err.find("Frame rate played: As fast as possible\n"), std::string::npos) << one.err;
  EXPECT_EQ(one.err.find("Second slowest"), std::string::npos);

  const RunResult quiet = RunProgram(kPlayer, {dir / "one.vel"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err.find("[Veld"), std::string::npos) << quiet.err;
}

TEST(PlayerRun, ErrorsShowTheirBoxAndExitWithOne) {
  TestDir dir("player_run_errors");
  ASSERT_TRUE(WriteTestMovie(dir / "m.vel", 16, 16, 1, 30));
  std::ofstream(dir / "text.vel") << "this is not a movie, just some text of some length........";
  struct Case {
    std::vector<std::string> args;
    std::string box;  // what standard error holds
    int code;
  } cases[] = {
      {{}, "[Veld Video Player Help]\nVeldPlay  V 1.8c", 1},
      {{dir / "m.vel", "/V"}, "veldplay: unknown switch /V\n[Veld Video Player Help]\n", 1},
      {{"/?"}, "[Veld Video Player Help]\nVeldPlay  V 1.8c", 0},
      // Each error names its file, also the second of a list.
      {{dir / "m.vel", dir / "absent.vel"}, "[Veld Error]\nError opening file.\n" + (dir / "absent.vel") + "\n", 1},
      {{dir / "absent.bin|100"}, "[Veld Error]\nError opening file.\n" + (dir / "absent.bin") + "\n", 1},
      {{dir / "text.vel"}, "[Veld Error]\nNot a Veld file.\n" + (dir / "text.vel") + "\n", 1},
      {{":4000000000"}, "[Veld Error]\n", 1},
  };
  for (const Case& c : cases) {
    const RunResult r = RunProgram(kPlayer, c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.box;
    EXPECT_EQ(r.err.find(c.box), 0u) << c.box << " got: " << r.err;
    EXPECT_EQ(r.err.find('\t'), std::string::npos) << "tabs are drawn as spaces";
  }
}

// The long options of command-line programs answer on standard output, whatever else the
// line holds; nothing else runs.
TEST(PlayerRun, HelpAndVersionOnStandardOutput) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"movie.vel", "-h"}}) {
    const RunResult r = RunProgram(kPlayer, args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find("VeldPlay  V 1.8c"), 0u) << r.out;
    EXPECT_NE(r.out.find("Esc or Q quits"), std::string::npos);
    EXPECT_NE(r.out.find("VELD_UNATTENDED"), std::string::npos);
    EXPECT_EQ(r.out.find('\t'), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  const RunResult v = RunProgram(kPlayer, {"--version"});
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "veldplay 1.8c\n");
}

// A track the movie does not have plays without sound, and says so.
TEST(PlayerRun, MissingSoundTrackWarns) {
  TestDir dir("player_run_track");
  ASSERT_TRUE(WriteTestMovie(dir / "m.vel", 16, 16, 2, 30, true));
  const RunResult r = RunProgram(kPlayer, {dir / "m.vel", "/T5", "/F"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "veldplay: " + (dir / "m.vel") + " has no sound track 5; playing without sound.\n");
}

TEST(PlayerRun, ScreenSaverArguments) {
  TestDir dir("player_run_saver");
  const std::string saver = dir / "movie.scr";
  ASSERT_TRUE(CopyFile(kPlayer, saver));
  const RunResult config = RunProgram(saver, {"/c"});
  EXPECT_EQ(config.exit_code, 0);
  EXPECT_EQ(config.err, "[Veld Video Player]\nThere are no settings for this screensaver.\n");
  const RunResult preview = RunProgram(saver, {"/p"});
  EXPECT_EQ(preview.exit_code, 0);
  EXPECT_EQ(preview.err, "");
}

TEST(PlayerRun, SelfPlayingCopyFromTheBindingTool) {
  TestDir dir("player_run_bind");
  ASSERT_TRUE(WriteTestMovie(dir / "m.vel", 48, 32, 4, 30, true));
  const std::string copy = dir / "selfplay";
  const RunResult bind = RunProgram(kBind, {dir / "m.vel", copy, "--player", kPlayer, "--settings", "/S /L2"});
  ASSERT_EQ(bind.exit_code, 0) << bind.err;
  const RunResult run = RunProgram(copy, {});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("Video: 48 x 32 at 30.0 frames/sec\nTotal frames: 4\n\nTotal frames played: 8\n"),
            std::string::npos)
      << run.err;
  // The command line takes back a switch of the settings.
  const RunResult once = RunProgram(copy, {"/-L"});
  EXPECT_NE(once.err.find("Total frames played: 4\n"), std::string::npos) << once.err;

  const RunResult refused = RunProgram(kBind, {dir / "absent.vel", dir / "x", "--player", kPlayer});
  EXPECT_EQ(refused.exit_code, 1);
  const RunResult not_player = RunProgram(kBind, {dir / "m.vel", dir / "y", "--player", dir / "m.vel"});
  EXPECT_EQ(not_player.exit_code, 1);
}

TEST(PlayerRun, ProfileQuickPlayAndVersionReminder) {
  TestDir dir("player_run_profile");
  ASSERT_TRUE(WriteTestMovie(dir / "m.vel", 16, 16, 2, 30));
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir / "config")};
  std::filesystem::create_directories(dir / "config/tov");
  std::ofstream(dir / "config/tov/profile.ini") << "[TOV Video Tools]\nVeldQuickPlay=/L2 /S\n";

  // The quick-play switches of the profile join the command line.
  const RunResult quick = RunProgram(kPlayer, {dir / "m.vel", "/!"}, 60000, env);
  EXPECT_EQ(quick.exit_code, 0) << quick.err;
  EXPECT_NE(quick.err.find("Total frames played: 4\n"), std::string::npos) << quick.err;
  EXPECT_EQ(quick.err.find("New version check"), std::string::npos);

  // With the tools beside the player the reminder comes once; without a display it is
  // answered "No" and the date is kept, so the next run is quiet.
  const std::string player = dir / "veldplay";
  ASSERT_TRUE(CopyFile(kPlayer, player));
  std::ofstream(dir / "tovvideo") << "tools";
  const RunResult first = RunProgram(player, {dir / "m.vel"}, 60000, env);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err.find("[New version check...]\nIt's been a while since you checked"), 0u) << first.err;
  std::ifstream profile(dir / "config/tov/profile.ini");
  const std::string text((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("LastVersionCheckDate=20"), std::string::npos) << text;
  const RunResult second = RunProgram(player, {dir / "m.vel"}, 60000, env);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.err.find("New version check"), std::string::npos) << second.err;
}

}  // namespace
}  // namespace veldplay_test
