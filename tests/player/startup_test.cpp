#include <gtest/gtest.h>

#include <string>

#include "player/movie_list.h"
#include "player/player_settings.h"
#include "veld/format/veld_types.h"

namespace veldplay {
namespace {

StartupResult Parse(const std::string& block, const std::string& line,
                  const std::string& program = "/opt/veld/veldplay") {
  StartupInput in;
  in.settings_block = block;
  in.command_line = line;
  in.program_path = program;
  return ParseStartup(in);
}

// The block of a program without settings of its own: full length, nothing but padding.
const std::string kEmptyBlock(512, '~');

TEST(Startup, OnlyTildesLeaveTheCommandLineInControl) {
  const StartupResult r = Parse(kEmptyBlock, "movie /L2 /S");
  EXPECT_EQ(r.action, StartAction::kPlay);
  EXPECT_EQ(r.movies, "movie");
  EXPECT_EQ(r.settings.loop_count, 2);
  EXPECT_TRUE(r.settings.summary);
}

TEST(Startup, CommandLineCancelsASettingOfTheBlock) {
  // /r sets both the black background and window style 2, so cancelling it below has to bring back
  // both fields.
  const StartupResult with = Parse(":115200 /r /c /d509~~~~", "");
  EXPECT_TRUE(with.settings.black_background);
  EXPECT_EQ(with.settings.window_style, 2);
  EXPECT_TRUE(with.settings.hide_cursor);
  EXPECT_EQ(with.settings.mode_width, 800);
  EXPECT_EQ(with.settings.mode_height, 600);
  EXPECT_EQ(with.settings.mode_depth, 2);
  EXPECT_TRUE(with.settings.surface_flags & kSurfaceChangeMode);

  // The cancel switch removes /r alone: /c still hides the cursor, and the movie name of the block
  // is still there to play.
  const StartupResult without = Parse(":115200 /r /c /d509~~~~", "/-r");
  EXPECT_EQ(without.action, StartAction::kPlay);
  EXPECT_FALSE(without.settings.black_background);
  EXPECT_EQ(without.settings.window_style, 0);
  EXPECT_TRUE(without.settings.hide_cursor);
  // TakeNextMovie changes the list it is given, hence the copy. A name made of a colon and a
  // number means a movie inside the program's own file, here at byte 115200.
  std::string list = without.movies;
  const MovieSource src = ResolveMovieName(TakeNextMovie(&list));
  EXPECT_EQ(src.kind, MovieSourceKind::kOwnFile);
  EXPECT_EQ(src.offset, 115200u);
}

TEST(Startup, NameGluedToASwitchValueIsFound) {
  // Neither text has a blank where they meet: once the tildes are gone, the digit 3 is followed by
  // the "m" of the name. The number must end there, giving loop count 3 and the whole name
  // "movie.vel".
  const StartupResult r = Parse("/L3~~~", "movie.vel");
  EXPECT_EQ(r.action, StartAction::kPlay);
  EXPECT_EQ(r.movies, "movie.vel");
  EXPECT_EQ(r.settings.loop_count, 3);
}

TEST(Startup, UnknownSwitchOrNoMovieGivesHelp) {
  EXPECT_EQ(Parse(kEmptyBlock, "movie /V").action, StartAction::kHelp);
  // Valid switches alone are not enough: without a movie name from the block or the command line
  // there is nothing to play.
  EXPECT_EQ(Parse(kEmptyBlock, "  /S ").action, StartAction::kHelp);
  EXPECT_EQ(Parse(kEmptyBlock, "").action, StartAction::kHelp);
  EXPECT_EQ(Parse(kEmptyBlock, "/X a").action, StartAction::kHelp);  // /X needs a number
}

TEST(Startup, UnknownSwitchIsNamedAndQuestionMarkAsksForHelp) {
  EXPECT_EQ(Parse(kEmptyBlock, "movie /V2 /S").unknown_switch, "/V");
  EXPECT_EQ(Parse(kEmptyBlock, "movie /?").action, StartAction::kHelpAsked);
}

// A repeated switch, also one of the settings text repeated on the command line, is read
// from its last appearance, whatever form each one has.
TEST(Startup, TheLaterOfRepeatedSwitchesWins) {
  struct Case {
    const char* block;
    const char* line;
    int32_t loops, rate_num, rate_den;
    bool summary;
  } cases[] = {
      {":1000 /S /L2~~", "/L3", 3, -1, -1, true},
      {"~", "m /L2 /L3", 3, -1, -1, false},
      {"~", "m /l2 /L", 0, -1, -1, false},
      {"~", "m /L /L4", 4, -1, -1, false},
      {"~", "m /F /F", 1, 0, 0, false},
      {"~", "m /F12 /F", 1, 0, 0, false},
      {"~", "m /F /F25", 1, 25, 1, false},
      {"~", "m /S /S /s", 1, -1, -1, true},
  };
  for (const Case& c : cases) {
    const StartupResult r = Parse(c.block, c.line);
    EXPECT_EQ(r.action, StartAction::kPlay) << c.line;
    EXPECT_EQ(r.movies, std::string(c.block).size() > 2 ? ":1000" : "m") << c.line;
    EXPECT_EQ(r.settings.loop_count, c.loops) << c.line;
    EXPECT_EQ(r.settings.rate_num, c.rate_num) << c.line;
    EXPECT_EQ(r.settings.rate_den, c.rate_den) << c.line;
    EXPECT_EQ(r.settings.summary, c.summary) << c.line;
  }
  // A cancelled switch stays cancelled; a later one after the cancel counts.
  EXPECT_EQ(Parse("/L2~", "m /-L /L5 /L6").settings.loop_count, 6);
}

TEST(Startup, EverySwitchOfTheTable) {
  const StartupResult r = Parse(
      kEmptyBlock,
      "m /P /L /F29.97 /T5 /Z /S /X10 /Y-20 /W640 /H-2 /C /M100000 /E65536 /G /K /U6 /N /Q /J "
      "/I101 /A1104 /B7 /#1234");
  ASSERT_EQ(r.action, StartAction::kPlay) << r.movies;
  const PlayerSettings& s = r.settings;
  EXPECT_EQ(s.loop_count, 0);
  EXPECT_EQ(s.rate_num, 2997);
  EXPECT_EQ(s.rate_den, 100);
  EXPECT_EQ(s.sound_track, 5);
  EXPECT_TRUE(s.use_queued_sound && s.summary && s.hide_cursor && s.statistics && s.no_focus_pause);
  EXPECT_EQ(s.pos_x, 10);
  EXPECT_EQ(s.pos_y, -20);
  EXPECT_EQ(s.stretch_w_num, 640);
  EXPECT_EQ(s.stretch_h_num, -2);
  EXPECT_EQ(s.read_speed, 100000);
  EXPECT_EQ(s.read_buffer, 65536);
  EXPECT_EQ(s.controls, 6);
  EXPECT_EQ(s.window_style, 1);
  EXPECT_TRUE(s.topmost);
  EXPECT_EQ(s.parent_window, 1234);
  EXPECT_EQ(s.surface_flags & kSurfaceStyleMask, 7u);
  EXPECT_EQ(s.copy_flags & kCopyShowAlpha, kCopyShowAlpha);
  const uint32_t want = VELD_OPEN_WHOLE_FILE | VELD_OPEN_RATE_OVERRIDE | VELD_OPEN_TRACK_LIST |
                        VELD_OPEN_READ_SPEED | VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_PREFILL |
                        VELD_OPEN_NO_BG_READ | VELD_OPEN_DRAW_LATE | VELD_OPEN_WITH_ALPHA |
                        VELD_OPEN_LUMA_ONLY | (4u << 28);
  EXPECT_EQ(s.open_flags, want);
  EXPECT_EQ(r.movies, "m");
}

// A bare /f stores the rate 0/0, and the override flag is what tells this apart from a line
// without the switch, where no open flag is set.
TEST(Startup, BareFrameRateMeansAsFastAsPossible) {
  const StartupResult r = Parse(kEmptyBlock, "m /f");
  EXPECT_EQ(r.settings.rate_num, 0);
  EXPECT_EQ(r.settings.rate_den, 0);
  EXPECT_TRUE(r.settings.open_flags & VELD_OPEN_RATE_OVERRIDE);
  const StartupResult none = Parse(kEmptyBlock, "m");
  EXPECT_EQ(none.settings.open_flags, 0u);
  EXPECT_EQ(none.settings.pos_x, kPositionCentre);
}

TEST(Startup, DisplayModeOutsideTheTablesIsIgnored) {
  // A mode number outside the tables is no reason for the help box: the movie still plays and the
  // change-mode flag stays clear.
  for (const char* line : {"m /D0", "m /D14", "m /D700", "m /D100"}) {
    const StartupResult r = Parse(kEmptyBlock, line);
    EXPECT_EQ(r.action, StartAction::kPlay) << line;
    EXPECT_EQ(r.settings.surface_flags & kSurfaceChangeMode, 0u) << line;
  }
  EXPECT_EQ(Parse(kEmptyBlock, "m /D613").settings.mode_width, 1280);
}

TEST(Startup, QuickPlayTextIsAppendedBeforeParsing) {
  StartupInput in;
  in.settings_block = kEmptyBlock;
  in.command_line = "/! movie";
  in.program_path = "veldplay";
  // Stands in for the quick-play text of the user's profile. Its switches count as if typed: /L4
  // gives four loops and /Q turns on the statistics, while /! itself leaves no trace in the movie
  // list.
  in.quick_play = [] { return std::string("/L4 /Q"); };
  const StartupResult r = ParseStartup(in);
  EXPECT_EQ(r.action, StartAction::kPlay);
  EXPECT_EQ(r.settings.loop_count, 4);
  EXPECT_TRUE(r.settings.statistics);
  EXPECT_EQ(r.movies, "movie");
}

TEST(Startup, ScreenSaverArguments) {
  const std::string block = ":4096 /B1 /Q~~~";
  struct Case {
    const char* line;
    StartAction action;
    // The expected saver mode, or the number of the parent window when it is above 3. It is not
    // checked for cases that do not play.
    int64_t mode;
  } cases[] = {
      {"/c", StartAction::kSaverConfig, 0},   {"/C:1234", StartAction::kSaverConfig, 0},
      {"/p", StartAction::kExitQuietly, 0},   {"/p 2", StartAction::kExitQuietly, 0},
      {"/p 77123", StartAction::kPlay, 77123}, {"/s", StartAction::kPlay, kSaverFull},
      {"-S", StartAction::kPlay, kSaverFull}, {"", StartAction::kPlay, kSaverPlain},
      {"/x", StartAction::kPlay, kSaverPlain},
  };
  for (const Case& c : cases) {
    // The upper-case extension of the program name is what selects the screen-saver path.
    const StartupResult r = Parse(block, c.line, "/home/u/movie.SCR");
    EXPECT_EQ(r.action, c.action) << c.line;
    if (c.action != StartAction::kPlay) continue;
    const PlayerSettings& s = r.settings;
    EXPECT_EQ(s.saver_mode, c.mode) << c.line;
    EXPECT_EQ(s.loop_count, 0);
    EXPECT_TRUE(s.black_background && s.hide_cursor);
    EXPECT_EQ(s.window_style, 2);
    EXPECT_EQ(s.surface_flags & kSurfaceStyleMask, 2u);  // /B is ignored
    EXPECT_EQ(r.movies, ":4096");  // the command line is not appended
    // A preview inside another window: "/p 77123" makes 77123 the parent, places the picture at x
    // 0 and turns the sound off with track -1. "/p 2" is too small for a window number and quits
    // above.
    if (c.mode > 3) {
      EXPECT_EQ(s.sound_track, -1);
      EXPECT_EQ(s.parent_window, c.mode);
      EXPECT_EQ(s.pos_x, 0);
      EXPECT_FALSE(s.topmost);
    } else {
      EXPECT_TRUE(s.topmost);
      EXPECT_EQ(s.controls, 15);
    }
  }
}

TEST(Startup, SaverNames) {
  EXPECT_TRUE(IsSaverName("a.scr"));
  // Case does not matter and a closing quote after the extension is passed over, but the extension
  // needs a name before it, so ".scr" alone is refused.
  EXPECT_TRUE(IsSaverName("C:\\x\\MOVIE.SCR\""));
  EXPECT_FALSE(IsSaverName(".scr"));
  EXPECT_FALSE(IsSaverName("veldplay"));
  const char* args[] = {"a b.vel", "/L2", ""};
  // Arguments with blanks and empty arguments get quotes, so that the joined line still shows
  // where each one begins and ends.
  EXPECT_EQ(JoinArguments(3, args), "\"a b.vel\" /L2 \"\"");
}

TEST(Startup, FileNamesTravelWithBackslashes) {
  const char* args[] = {"/tmp/s/m.vel", "dir/x", "/S", "/srv", "/L3", "/Q"};
  // "/srv" has the form of a switch, so the file check has to decide: it exists and is turned into
  // a name, while "/S" and "/Q" do not exist and stay switches.
  const auto exists = [](const std::string& p) { return p == "/srv"; };
  const std::string line = JoinArguments(6, args, exists);
  EXPECT_EQ(line, "\\tmp\\s\\m.vel dir\\x /S \\srv /L3 /Q");
  const StartupResult r = Parse(std::string(512, '~'), line);
  EXPECT_EQ(r.action, StartAction::kPlay);
  EXPECT_TRUE(r.settings.summary && r.settings.statistics);
  EXPECT_EQ(r.settings.loop_count, 3);
  std::string list = r.movies;
  // Each call takes one name off the front of the list, so the order of these three lines matters.
  // MovieFilePath turns the backslashes back and adds ".vel" where the name has no extension.
  EXPECT_EQ(MovieFilePath(ResolveMovieName(TakeNextMovie(&list)).path), "/tmp/s/m.vel");
  EXPECT_EQ(MovieFilePath(ResolveMovieName(TakeNextMovie(&list)).path), "dir/x.vel");
  EXPECT_EQ(MovieFilePath(ResolveMovieName(TakeNextMovie(&list)).path), "/srv.vel");
}

}  // namespace
}  // namespace veldplay
