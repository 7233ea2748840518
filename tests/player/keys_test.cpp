// The player in this process, driven by window events pushed from the loop's hook: keys,
// the mouse as a screen saver, focus, list loops.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "player/app/player_app.h"
#include "player/player_settings.h"
#include "tests/support/player_fixture.h"

namespace veldplay_test {
namespace {

// Milliseconds of a clock that never steps back, cut to 32 bits. Unsigned subtraction of two
// readings stays right even when the count wraps between them.
uint32_t Now() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The event is only queued here, and the player meets it when its loop next polls. SDL copies the
// event, so a local variable is enough.
void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

void PushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

// What one run leaves behind. The logo's turns do not count in max_frame, and end - logo_start is
// the time from the first logo turn until PlayerMain returned.
struct PlayRecord {
  std::vector<std::string> movies;  // names in the order opened
  int32_t max_frame = 0;
  bool saw_logo = false;
  uint32_t logo_start = 0, end = 0;
  int exit_code = -1;
};

// Runs the player on `line` with `step` called at every turn of its loop; `run` is filled
// as the program goes, so that the step can look at it.
void Play(PlayRecord& run, const std::vector<std::string>& args, std::function<void(int32_t frame, bool logo)> step,
          const std::string& settings = std::string(512, '~'),
          const std::string& program = "/nonexistent/veldplay") {
  veldplay::PlayerHooks hooks;
  hooks.logo_without_display = true;  // the logo's keys are tested without a screen
  hooks.on_movie = [&run](const std::string& name) { run.movies.push_back(veldplay::MovieFilePath(name)); };
  hooks.on_turn = [&](int32_t frame, bool logo) {
    if (!logo) run.max_frame = std::max(run.max_frame, frame);
    if (logo && !run.saw_logo) {
      run.saw_logo = true;
      run.logo_start = Now();
    }
    if (step) step(frame, logo);
  };
  veldplay::PlayerLaunch launch;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  launch.command_line = veldplay::JoinArguments(static_cast<int>(argv.size()), argv.data());
  launch.program_path = program;
  launch.settings_block = settings;
  launch.hooks = &hooks;
  run.exit_code = veldplay::PlayerMain(launch);
  run.end = Now();
}

// Gives each test a folder named after it. a.vel and b.vel have 20 frames at 20 per second, so
// each lasts about one second; short.vel has 2 frames.
class PlayerKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TestDir>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(WriteTestMovie(*dir_ / "a.vel", 32, 32, 20, 20));
    ASSERT_TRUE(WriteTestMovie(*dir_ / "b.vel", 32, 32, 20, 20));
    ASSERT_TRUE(WriteTestMovie(*dir_ / "short.vel", 16, 16, 2, 30));
  }
  std::string Path(const std::string& name) { return *dir_ / name; }
  std::unique_ptr<TestDir> dir_;
};

TEST_F(PlayerKeys, SpacePausesEnterStepsOneFrameSpaceResumes) {
  int state = 0;
  uint32_t since = 0;
  int32_t paused_at = -1, after_wait = -1, after_step = -1;
  PlayRecord run;
  Play(run, {Path("a.vel")}, [&](int32_t frame, bool) {
    const uint32_t now = Now();
    // The waits of 400 ms would cover about 8 frames at 20 per second, so a pause that failed, or
    // an Enter that resumed playing, would show clearly in the recorded frame numbers.
    if (state == 0 && frame >= 3) {
      PushKey(SDLK_SPACE);
      paused_at = frame;
      since = now;
      state = 1;
    } else if (state == 1 && now - since > 400) {
      after_wait = frame;
      PushKey(SDLK_RETURN);
      since = now;
      state = 2;
    } else if (state == 2 && now - since > 400) {
      after_step = frame;
      PushKey(SDLK_SPACE);
      state = 3;
    }
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(after_wait, paused_at);       // nothing moved while paused
  EXPECT_EQ(after_step, after_wait + 1);  // Enter showed exactly one frame
  EXPECT_EQ(run.max_frame, 20);           // space resumed to the end
  EXPECT_TRUE(run.saw_logo);
}

TEST_F(PlayerKeys, DisabledControlsIgnoreEveryKey) {
  bool pushed = false;
  PlayRecord run;
  Play(run, {Path("a.vel"), "/U7"}, [&](int32_t frame, bool) {
    if (!pushed && frame >= 3) {
      for (SDL_Keycode k : {SDLK_SPACE, SDLK_RETURN, SDLK_PERIOD, SDLK_ESCAPE, SDLK_q}) PushKey(k);
      pushed = true;
    }
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.max_frame, 20);
  EXPECT_EQ(run.movies.size(), 1u);
}

TEST_F(PlayerKeys, SkipGoesOnToTheNextMovieAndQuitEndsTheLogoAtOnce) {
  int state = 0;
  PlayRecord run;
  Play(run, {Path("a.vel"), Path("b.vel")}, [&](int32_t frame, bool logo) {
    if (state == 0 && frame >= 2) {
      PushKey(SDLK_PERIOD);  // skip the first movie
      state = 1;
    } else if (state == 1 && run.movies.size() == 2 && frame >= 2) {
      PushKey(SDLK_PERIOD);  // skipping the last movie brings the logo
      state = 2;
    } else if (state == 2 && logo) {
      PushKey(SDLK_q);  // 'q' quits like Escape
      state = 3;
    }
  });
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.movies.size(), 2u);
  EXPECT_LT(run.max_frame, 20);
  ASSERT_TRUE(run.saw_logo);
  EXPECT_LT(run.end - run.logo_start, 1500u);
}

TEST_F(PlayerKeys, ListLoopsPlayEachMovieOncePerPass) {
  PlayRecord run;
  Play(run, {Path("short.vel"), Path("a.vel"), "/L3", "/F"}, nullptr);
  EXPECT_EQ(run.exit_code, 0);
  // /L3 repeats the whole list, not each movie in turn: 3 passes over 2 movies give 6 openings in
  // alternating order.
  const std::vector<std::string> want = {Path("short.vel"), Path("a.vel"), Path("short.vel"),
                                         Path("a.vel"), Path("short.vel"), Path("a.vel")};
  EXPECT_EQ(run.movies, want);
}

TEST_F(PlayerKeys, FocusLossPausesUnlessTold) {
  // The same steps run twice, without and with /J. In 300 ms about 6 frames pass at 20 per second,
  // enough to tell a playing movie from a paused one.
  for (const bool keep_playing : {false, true}) {
    int state = 0;
    uint32_t since = 0;
    int32_t lost_at = -1, later = -1;
    PlayRecord run;
    std::vector<std::string> args = {Path("a.vel")};
    if (keep_playing) args.push_back("/J");
    Play(run, args, [&](int32_t frame, bool) {
      const uint32_t now = Now();
      if (state == 0 && frame >= 3) {
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        lost_at = frame;
        since = now;
        state = 1;
      } else if (state == 1 && now - since > 300) {
        later = frame;
        // Sent in both cases; the paused run needs the focus back to go on to frame 20.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        state = 2;
      }
    });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.max_frame, 20);
    if (keep_playing) {
      EXPECT_GT(later, lost_at);
    } else {
      EXPECT_EQ(later, lost_at);
    }
  }
}

TEST_F(PlayerKeys, ScreenSaverEndsAfterSixMouseMovesNotFive) {
  std::string name = Path("a.vel");
  // The settings block holds the path with backslashes, and the player has to find the file from
  // that spelling before the frame test below can pass.
  std::replace(name.begin(), name.end(), '/', '\\');
  const std::string settings = name + std::string(512 - name.size(), '~');
  for (const int moves : {5, 6}) {
    int state = 0;
    uint32_t since = 0;
    bool logo_after_moves = false;
    PlayRecord run;
    Play(
        run, {"/s"},
        [&](int32_t frame, bool logo) {
          const uint32_t now = Now();
          if (state == 0 && frame >= 2) {
            // Every event has a new x, 10 to 14 for five moves and 10 to 15 for six, so none
            // repeats the position before it.
            for (int i = 0; i < moves; ++i) PushMotion(10 + i, 10);
            since = now;
            state = 1;
          } else if (state == 1 && now - since > 300) {
            // About 0.4 s into a movie of one second the logo cannot have come from the normal
            // end, so seeing it here means the mouse ended the movie.
            logo_after_moves = logo;
            PushKey(SDLK_a);  // any key ends a screen saver
            state = 2;
          }
        },
        settings, "/home/user/movie.scr");
    EXPECT_EQ(run.exit_code, 0) << moves;
    EXPECT_EQ(logo_after_moves, moves == 6) << moves;
  }
}

}  // namespace
}  // namespace veldplay_test
