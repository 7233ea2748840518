// Everything the player's switches decide, filled at start-up and read by the rest of the
// program. Defaults are those of a plain run with no switches.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "veld/blit/blit.h"

namespace veldplay {

// Screen-saver modes: 0 not a saver, 1 run without "/s", 2 run with "/s"; any value above
// 3 is the preview window's id.
enum : int64_t { kSaverNone = 0, kSaverPlain = 1, kSaverFull = 2 };

// Controls mask bits (/U).
enum : int32_t { kControlNoPause = 1, kControlNoSkip = 2, kControlNoQuit = 4 };

// Surface request flags passed to the blit layer (the blit layer's own bits).
inline constexpr uint32_t kSurfaceStyleMask = BLIT_REQ_STYLE;
inline constexpr uint32_t kSurfaceChangeMode = BLIT_REQ_CHANGE_MODE;
inline constexpr uint32_t kSurfaceWidthShrink = BLIT_W_REDUCE;
inline constexpr uint32_t kSurfaceWidthIntShrink = BLIT_W_REDUCE_INT;
inline constexpr uint32_t kSurfaceWidthStretch = BLIT_W_ENLARGE;
inline constexpr uint32_t kSurfaceWidthIntStretch = BLIT_W_ENLARGE_INT;
inline constexpr uint32_t kSurfaceHeightShrink = BLIT_H_REDUCE;
inline constexpr uint32_t kSurfaceHeightIntShrink = BLIT_H_REDUCE_INT;
inline constexpr uint32_t kSurfaceHeightStretch = BLIT_H_ENLARGE;
inline constexpr uint32_t kSurfaceHeightIntStretch = BLIT_H_ENLARGE_INT;
inline constexpr uint32_t kSurfaceStretchMask = BLIT_STRETCH_MASK;

// Copy flags of the frame converter used by the player.
enum : uint32_t {
  kCopyShowAlpha = 0x00000800u,
  kCopyFullRedraw = 0x80000000u,
};

// Centre the window (or movie) on that axis.
constexpr int32_t kPositionCentre = -3000;

struct PlayerSettings {
  int32_t loop_count = 1;        // 0 = forever
  int32_t list_loop_count = 1;   // whole list with more than one movie
  int64_t parent_window = 0;     // /# or the preview window
  int32_t rate_num = -1, rate_den = -1;  // frame-rate override; -1 = none, 0/0 = fast
  int32_t stretch_w_num = 0, stretch_w_den = 1;
  int32_t stretch_h_num = 0, stretch_h_den = 1;
  int32_t pos_x = kPositionCentre, pos_y = kPositionCentre;
  int32_t display_mode = 0;        // /D value as given (0 = no change)
  int32_t mode_width = 0, mode_height = 0;  // resolution chosen by /D
  int32_t mode_depth = 0;          // colour-depth code for the display layer (8,16,24,32,1,2,3)
  int32_t sound_track = 0;         // /T identifier (-1 = silent preview)
  int32_t read_buffer = -1;        // /E bytes, -1 = computed
  int32_t read_speed = 0;          // /M bytes per second, 0 = off
  int32_t controls = 0;            // /U mask
  int32_t window_style = 0;        // 0 normal, 1 no caption, 2 nothing
  bool topmost = false;
  bool summary = false;            // /S
  bool statistics = false;         // /Q
  bool no_focus_pause = false;     // /J
  bool black_background = false;   // /R
  bool hide_cursor = false;        // /C
  bool use_queued_sound = false;   // /Z
  uint32_t open_flags = 0;         // for VeldOpen
  uint32_t surface_flags = 0;      // for the blit layer
  uint32_t copy_flags = 0;         // for VeldConvertFrame
  int64_t saver_mode = kSaverNone;
};

// Result of start-up parsing: what the program does next.
enum class StartAction {
  kPlay,          // play the movies in `movies`
  kHelp,          // unknown switch or no movie: help box, exit 1
  kHelpAsked,     // "/?": help box, exit 0
  kSaverConfig,   // "/c" as a screen saver: settings message, exit 0
  kExitQuietly,   // "/p" without a usable window: exit 0
};

struct StartupInput {
  std::string settings_block;  // raw settings text (cut at the first '~' here)
  std::string command_line;    // the program's arguments as one line
  std::string program_path;    // the program's own file name
  // Reads the quick-play profile entry for "/!" (may be empty).
  std::function<std::string()> quick_play;
};

struct StartupResult {
  StartAction action = StartAction::kPlay;
  PlayerSettings settings;
  std::string movies;  // what remains of the switch text: the movie list
  std::string unknown_switch;  // with kHelp: the first switch not understood ("/V")
};

// Builds the switch text, applies cancelling switches, reads every switch and the
// screen-saver argument.
StartupResult ParseStartup(const StartupInput& in);

// True when the program name marks a screen saver (ends in "scr", at least 5 characters).
bool IsSaverName(const std::string& program_path);

// Joins program arguments into one command line: arguments holding blanks are quoted.
// The switch syntax takes every '/' for the start of a switch, so file names travel with
// '\' as their folder separator: an argument is a file name (and has its '/' turned into
// '\') unless it starts with '/', holds no other '/' and `exists` says there is no such
// file. MovieFilePath turns such a name back.
std::string JoinArguments(int argc, const char* const* argv,
                          const std::function<bool(const std::string&)>& exists = nullptr);
std::string MovieFilePath(const std::string& name);

}  // namespace veldplay
