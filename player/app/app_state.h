// The running player's state (main thread only) and the steps the parts of the program
// call on each other.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "player/app/library.h"
#include "player/app/player_app.h"
#include "player/player_settings.h"
#include "player/summary_text.h"

struct SDL_Window;
union SDL_Event;

namespace veldplay {

struct PlayerApp {
  PlayerSettings settings;
  const PlayerHooks* hooks = nullptr;
  std::string program_path;

  SDL_Window* window = nullptr;
  bool window_destroyed = false;  // the "quit message" of the loop
  bool has_focus = true;
  bool preview = false;
  uint32_t start_time = 0;

  VeldMovie* movie = nullptr;
  BlitSurface* surface = nullptr;
  BlitSurface* kept_surface = nullptr;  // surface of the previous movie, reused if it fits
  int file_fd = -1;                     // a file the player opened for the movie
  int32_t screen_width = 0, screen_height = 0;

  int32_t loop_count = 1;
  int32_t list_loop_count = 1;
  std::string full_list;   // the movie list as given, for list loops
  std::string list;        // names still to play
  bool first_movie = true;
  bool keep_window_position = false;
  int32_t window_x = 0, window_y = 0;  // outer position kept between movies

  bool user_paused = false;
  bool ended = false;
  int quit_request = 0;    // 1 quit, 2 quit while the logo shows
  bool logo_showing = false;
  uint32_t logo_end = 0;
  bool logo_drawn = false;  // the logo's frame is on screen: the loop only waits
  bool stopping = false;
  bool black_fill = false;
  bool statistics = false;
  int32_t stats_x = 0, stats_y = 0, stats_width = 0, stats_height = 0;
  int32_t movie_x = 0, movie_y = 0;  // the movie's offset in the client area
  int32_t frame_x = 0, frame_y = 0;  // where the frame goes inside the surface's buffer

  int32_t mouse_x = -1, mouse_y = -1, mouse_moves = 0;

  bool summary_taken = false;
  SummaryStats summary{};
  SummaryDisplay summary_display;
  int exit_code = 0;
};

// Shows a box titled "Veld Error" with the text.
void ShowError(PlayerApp& app, const std::string& text);

// Window (app_window.cpp).
bool CreatePlayerWindow(PlayerApp& app);
void DestroyPlayerWindow(PlayerApp& app);
void HandleEvent(PlayerApp& app, const SDL_Event& e);
void Quit(PlayerApp& app);
void PaintWindow(PlayerApp& app);

// Frames (app_frame.cpp).
void ShowNextFrame(PlayerApp& app);
void DrawStatistics(PlayerApp& app);
void TakeSummary(PlayerApp& app);

// Movies (app_movie.cpp): opens the next name of the list and sets up its surface and
// window. False after an error (already shown; exit code set).
bool OpenNextMovie(PlayerApp& app);
void CloseCurrentMovie(PlayerApp& app, bool keep_surface);
// Closes the movie and the file it came from, keeping the surface in use.
void CloseCurrentMovieOnly(PlayerApp& app);

// Closing logo (app_logo.cpp).
void StartLogo(PlayerApp& app);
extern const unsigned char kLogoMovie[];
extern const unsigned int kLogoMovieSize;

}  // namespace veldplay
