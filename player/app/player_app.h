// The player program: start-up, window, playback loop, keys, statistics, summary and
// closing logo. `PlayerMain` is the whole program; the executable only gathers its inputs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace veldplay {

struct PlayerApp;

// Test hooks: called on the main thread once per turn of the playback loop, before the
// loop looks for window events, with the frame about to be shown next (0 while no movie is
// open) and whether the closing logo shows.
struct PlayerHooks {
  std::function<void(int32_t frame, bool logo)> on_turn;
  // Called after each movie of the list has been opened, with its name.
  std::function<void(const std::string& name)> on_movie;
  // Shows the closing logo even when there is no screen to show it on.
  bool logo_without_display = false;
};

struct PlayerLaunch {
  std::string command_line;   // the arguments as one line
  std::string program_path;   // the program's own file
  std::string settings_block; // the settings block's characters
  const PlayerHooks* hooks = nullptr;
};

// Runs the player; returns the exit code (0 or 1).
int PlayerMain(const PlayerLaunch& launch);

}  // namespace veldplay
