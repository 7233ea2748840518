// The player's start-up and playback loop.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/event_wait_sdl.h"
#include "platform/message_box_sdl.h"
#include "platform/profile.h"
#include "platform/stop_signal.h"
#include "player/app/app_state.h"
#include "player/movie_list.h"
#include "player/texts.h"

namespace veldplay {

// Runs the player from its launch settings to its exit code. PlayerMain parses the start-up,
// creates the window and then repeats OpenNextMovie, PlaybackLoop and CloseCurrentMovie until the
// loop asks to exit or a movie fails to open; both ways end in Finish. Each turn of PlaybackLoop
// takes waiting events first, shows a frame when one is due and sleeps off the time to spare. All
// steps share one PlayerApp, whose list, ended, quit_request and logo fields decide what comes
// next.
void ShowError(PlayerApp& app, const std::string& text) {
  veld::platform::MessageBoxShow(app.window, kErrorTitle, text, veld::platform::BoxIcon::kError);
}

namespace {

enum class LoopResult { kNextMovie, kExit };

// Sleeps up to `ms` milliseconds; returns the milliseconds actually slept.
int32_t SleepFor(int32_t ms) {
  // The unsigned difference stays right when the timer wraps between the two readings.
  const uint32_t before = TOVTimerRead();
  SDL_Delay(static_cast<Uint32>(ms));
  return static_cast<int32_t>(TOVTimerRead() - before);
}

LoopResult PlaybackLoop(PlayerApp& app) {
  // Milliseconds of sleep owed. A turn with no frame due adds 1, and a pause adds 5. If 1 is owed
  // and the sleep really takes 3, the credit is -2: the next two waiting turns do not sleep and
  // the third does.
  int32_t credit = 0;
  for (;;) {
    if (app.hooks && app.hooks->on_turn) {
      app.hooks->on_turn(app.movie ? app.movie->CurrentFrame : 0, app.logo_showing);
    }
    // A stop signal ends the program at once, without the closing logo.
    if (veld::platform::StopSignalReceived() != 0) {
      app.stopping = true;
      DestroyPlayerWindow(app);
      return LoopResult::kExit;
    }
    SDL_Event e;
    if (SDL_PollEvent(&e)) {
      HandleEvent(app, e);
      if (app.window_destroyed) return LoopResult::kExit;
      // The queue is emptied before a frame is decoded, so input does not wait behind the movie.
      continue;
    }
    const uint32_t now = TOVTimerRead();
    if (app.preview && now - app.start_time < 500) {
      SDL_Delay(1);
      continue;
    }
    // While the closing logo shows: its time is up, it is gone, or a quit came.
    if (app.logo_showing && (static_cast<int32_t>(now - app.logo_end) >= 0 || !app.movie ||
                             app.quit_request == 2)) {
      app.stopping = true;
      DestroyPlayerWindow(app);
      return LoopResult::kExit;
    }
    if (!app.movie) return LoopResult::kExit;
    // The logo is one still frame: once it is drawn, the loop sleeps in the event queue until
    // an event (a repaint, a key) or the logo's end.
    if (app.logo_showing && app.logo_drawn) {
      const int32_t left = static_cast<int32_t>(app.logo_end - now);
      // Waiting at most 50 ms brings the loop back to the stop signal check above even when no
      // event comes.
      if (veld::platform::WaitEventPolling(&e, std::clamp(left, 1, 50))) {
        HandleEvent(app, e);
        if (app.window_destroyed) return LoopResult::kExit;
      }
      continue;
    }
    if (app.stopping || (VeldTooEarly(app.movie) && app.quit_request == 0)) {
      credit += 1;
    } else {
      if (!app.logo_showing && (app.ended || app.quit_request != 0)) {
        app.ended = false;
        app.quit_request = 0;
        VeldSetPause(app.movie, 1);
        if (!app.list.empty()) return LoopResult::kNextMovie;
        // With a count of 3 the list plays three times: 3 becomes 2, then 1, and the end of the
        // third pass leads to the logo.
        if (app.list_loop_count != 1) {
          --app.list_loop_count;
          app.list = app.full_list;
          return LoopResult::kNextMovie;
        }
        StartLogo(app);
        // Without a logo the next turn ends the program through the check above; with one, its
        // frame is drawn right below.
        if (!app.movie) continue;
      }
      ShowNextFrame(app);
      if (app.logo_showing) app.logo_drawn = true;
    }
    if (app.user_paused || (!app.has_focus && !app.settings.no_focus_pause)) credit += 5;
    if (credit > 0) {
      credit -= SleepFor(std::min(credit, 10));
      // The floor limits how long the loop runs without sleeping after one very long delay.
      if (credit < -100) credit = -100;
    }
  }
}

// The quit path: everything is closed; with /S the summary box comes last.
int Finish(PlayerApp& app) {
  std::string summary_text;
  if (app.settings.summary && app.exit_code == 0) {
    // The figures come from the open movie, so they are taken before it closes. StartLogo has
    // already taken them if the logo was reached.
    if (!app.summary_taken && app.movie && !app.logo_showing) TakeSummary(app);
    if (app.summary_taken) summary_text = BuildSummaryText(app.summary, app.summary_display);
  }
  CloseCurrentMovie(app, false);
  // A surface is still kept here when the following movie failed before getting its own.
  if (app.kept_surface) {
    BlitClose(app.kept_surface);
    app.kept_surface = nullptr;
  }
  DestroyPlayerWindow(app);
  if (!summary_text.empty()) {
    SDL_Delay(10);
    veld::platform::MessageBoxShow(nullptr, kSummaryTitle, summary_text, veld::platform::BoxIcon::kInformation);
  }
  return app.exit_code;
}

}  // namespace

int PlayerMain(const PlayerLaunch& launch) {
  StartupInput in;
  in.settings_block = launch.settings_block;
  in.command_line = launch.command_line;
  in.program_path = launch.program_path;
  // Passed as a function, so the profile is read only if ParseStartup calls it.
  in.quick_play = [] { return veld::platform::ProfileGetString("TOV Video Tools", "VeldQuickPlay", ""); };
  const StartupResult start = ParseStartup(in);

  switch (start.action) {
    case StartAction::kSaverConfig:
      veld::platform::MessageBoxShow(nullptr, kWindowTitle, kSaverNoSettings, veld::platform::BoxIcon::kInformation);
      return 0;
    case StartAction::kExitQuietly:
      return 0;
    case StartAction::kHelpAsked:
      veld::platform::MessageBoxShow(nullptr, kHelpTitle, kHelpText, veld::platform::BoxIcon::kInformation);
      return 0;
    case StartAction::kHelp:
      if (!start.unknown_switch.empty()) {
        std::fprintf(stderr, "veldplay: unknown switch %s\n", start.unknown_switch.c_str());
      }
      veld::platform::MessageBoxShow(nullptr, kHelpTitle, kHelpText, veld::platform::BoxIcon::kInformation);
      return 1;
    case StartAction::kPlay:
      break;
  }

  PlayerApp app;
  app.settings = start.settings;
  app.hooks = launch.hooks;
  app.program_path = launch.program_path;
  app.start_time = TOVTimerRead();
  app.preview = app.settings.saver_mode > 3;
  app.statistics = app.settings.statistics;
  if (!CreatePlayerWindow(app)) {
    veld::platform::MessageBoxShow(nullptr, kWindowSystemTitle, kErrorCreatingWindow, veld::platform::BoxIcon::kError);
    return 1;
  }
  VeldInstallSoundOutput(app.settings.use_queued_sound ? VeldQueuedSoundProvider : VeldLoopingSoundProvider,
                         nullptr);

  app.full_list = start.movies;
  app.list = start.movies;
  {
    // Taking a name shortens the list, so this is tried on a copy; whatever remains means more
    // than one movie.
    std::string probe = start.movies;
    TakeNextMovie(&probe);
    if (!probe.empty()) {
      // Several movies: the loop count is the whole list's and each movie plays once.
      app.list_loop_count = app.settings.loop_count;
      app.settings.loop_count = 1;
    }
  }

  for (;;) {
    if (!OpenNextMovie(app)) return Finish(app);
    if (PlaybackLoop(app) == LoopResult::kExit) break;
    CloseCurrentMovie(app, true);
    app.settings.loop_count = 1;
  }
  return Finish(app);
}

}  // namespace veldplay
