// Opening each movie of the list: its source, the output size, the blit surface and the
// window's size and place.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/message_box_sdl.h"
#include "platform/video_sdl.h"
#include "platform/profile.h"
#include "platform/web_page.h"
#include "player/app/app_state.h"
#include "platform/bitmap_font.h"
#include "player/movie_list.h"
#include "player/output_size.h"
#include "player/texts.h"
#include "player/version_check.h"

namespace veldplay {
namespace {

// Opens the next movie of the list and fits the window around it. OpenNextMovie takes a name,
// opens its source, settles the output size, opens a blit surface and lets LayOutWindow place
// window, movie and statistics line. CloseCurrentMovie can carry the old surface and the window's
// position over to the next movie through kept_surface, window_x and window_y. Errors that end the
// player go through Fail, which also destroys the window.
constexpr char kProfileSection[] = "TOV Video Tools";

// Hands the user's options to the decoder ahead of VeldOpen. OpenNextMovie calls it again before a
// second VeldOpen so that both opens get the same options. A sound track or read speed of 0
// presets nothing.
void StorePendingSettings(const PlayerSettings& s) {
  if (s.open_flags & VELD_OPEN_RATE_OVERRIDE) VeldPresetFrameRate(s.rate_num, s.rate_den);
  if (s.sound_track != 0) {
    const uint32_t id = static_cast<uint32_t>(s.sound_track);
    VeldPresetTracks(1, &id);
  }
  if (s.read_speed != 0) VeldPresetReadSpeed(s.read_speed);
  if (s.open_flags & VELD_OPEN_BUFFER_SIZE) VeldPresetReadBuffer(s.read_buffer);
}

// Returns a descriptor standing at the offset, which the caller must close, or -1. With O_CLOEXEC,
// programs started by the player, such as the web page opener, do not inherit it.
int OpenAt(const std::string& path, uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Connects RunVersionCheck to the profile, a yes/no box, the browser and the clock. A result of 1
// makes OpenNextMovie end the program.
int VersionCheck(PlayerApp& app) {
  VersionCheckHooks h;
  h.read_profile = [](const std::string& key, const std::string& def) {
    return veld::platform::ProfileGetString(kProfileSection, key.c_str(), def.c_str());
  };
  h.write_profile = [](const std::string& key, const std::string& value) {
    veld::platform::ProfileSetString(kProfileSection, key.c_str(), value.c_str());
  };
  h.ask = [&app] {
    return veld::platform::MessageBoxShow(app.window, kVersionCheckTitle, kVersionCheckQuestion,
                                    veld::platform::BoxIcon::kInformation, veld::platform::BoxButtons::kYesNo) == 1;
  };
  h.open_page = [](const std::string& url) { veld::platform::OpenWebPage(url); };
  h.sleep = [](int ms) { SDL_Delay(static_cast<Uint32>(ms)); };
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The C library counts years from 1900 and months from 0, so January arrives as 0 and is passed
  // on as 1.
  return RunVersionCheck({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, h);
}

// Shows the error (with the file it is about on a line of its own), closes everything and
// sets exit code 1.
void Fail(PlayerApp& app, const std::string& text, const std::string& about = std::string()) {
  if (app.window) SDL_HideWindow(app.window);
  ShowError(app, about.empty() ? text : text + "\n" + about);
  app.exit_code = 1;
  CloseCurrentMovie(app, false);
  DestroyPlayerWindow(app);
}

// /T names a track by its identifier; one the movie does not have plays no sound, which the
// user should hear about.
void WarnMissingTrack(const PlayerSettings& s, const VeldMovie& m, const std::string& about) {
  if (s.sound_track <= 0) return;
  // A movie without an identifier table matches nothing and gets the warning too.
  for (uint32_t i = 0; i < m.TrackCount; ++i) {
    if (m.TrackIdentifiers && m.TrackIdentifiers[i] == static_cast<uint32_t>(s.sound_track)) return;
  }
  std::fprintf(stderr, "veldplay: %s has no sound track %d; playing without sound.\n", about.c_str(),
               static_cast<int>(s.sound_track));
}

void ScreenSize(PlayerApp& app) {
  const PlayerSettings& s = app.settings;
  // The display has not changed yet at this point, so the requested mode is taken as the screen
  // size. OpenNextMovie corrects it from the surface once the mode has really changed.
  if (s.surface_flags & kSurfaceChangeMode) {
    app.screen_width = s.mode_width;
    app.screen_height = s.mode_height;
    return;
  }
  SDL_DisplayMode mode{};
  int index = app.window ? SDL_GetWindowDisplayIndex(app.window) : 0;
  if (index < 0) index = 0;
  if (SDL_GetDesktopDisplayMode(index, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    app.screen_width = mode.w;
    app.screen_height = mode.h;
  } else {
    // A plain 640 x 480 stands in when the desktop's size cannot be read, so the layout has a size
    // to work with.
    app.screen_width = 640;
    app.screen_height = 480;
  }
}

// Size and place the window around the surface; with /Q room for the statistics line.
void LayOutWindow(PlayerApp& app) {
  const PlayerSettings& s = app.settings;
  BlitSurface* b = app.surface;
  BlitMove(b, 0, 0);  // refreshes the window's border sizes
  int32_t client_w = b->DestWidth, client_h = b->DestHeight;
  int32_t x = s.pos_x, y = s.pos_y;
  if (s.black_background) {
    client_w = std::max(app.screen_width, b->DestWidth);
    client_h = std::max(app.screen_height, b->DestHeight);
    // The mask rounds down to a multiple of 4: a 640 wide movie on a 1366 wide screen gives 363,
    // which becomes 360.
    if (x == kPositionCentre) x = ((app.screen_width - b->DestWidth) / 2) & ~3;
    if (y == kPositionCentre) y = (app.screen_height - b->DestHeight) / 2;
    BlitClampPosition(b, &x, &y);
    app.movie_x = std::max(x, 0);
    app.movie_y = std::max(y, 0);
  } else {
    app.movie_x = app.movie_y = 0;
  }
  if (app.statistics) {
    const std::string sample = std::string(kStatisticsSample).substr(0, 100);
    const int32_t line_w = veld::platform::FontTextWidth(sample) + 8;
    if (client_w < line_w) {
      // The window grows to hold the line, and the movie moves right by half the gain, rounded
      // down to a multiple of 4. With 320 for the movie and 500 for the line, that is 90, so 88.
      app.movie_x += ((line_w - client_w) / 2) & ~3;
      client_w = line_w;
    }
    app.stats_x = 0;
    // The line takes the movie's old top edge and the movie moves down by the line's height. A
    // window without black background grows by as much; with one, the client area is at least the
    // screen already.
    app.stats_y = app.movie_y;
    app.stats_width = client_w;
    app.stats_height = veld::platform::kFontCellHeight + 2;
    app.movie_y += app.stats_height;
    if (!s.black_background) client_h += app.stats_height;
  }

  const int32_t outer_w = client_w + b->FrameWidth, outer_h = client_h + b->FrameHeight;
  int32_t wx, wy;
  if (s.black_background) {
    wx = wy = 0;
  } else if (app.keep_window_position) {
    // The place remembered by CloseCurrentMovie wins over the position in the settings, so a
    // window the user has moved stays there for the next movie.
    wx = app.window_x;
    wy = app.window_y;
  } else {
    wx = x;
    wy = y;
    // A window too wide for the screen starts at minus its border, so that its content begins at
    // the screen's edge: with a border of 8, -8 + 8 = 0 in the call below. The height is treated
    // the same way.
    if (x == kPositionCentre)
      wx = outer_w > app.screen_width ? -b->BorderLeft : ((app.screen_width - outer_w) / 2) & ~3;
    if (y == kPositionCentre) wy = outer_h > app.screen_height ? -b->BorderTop : (app.screen_height - outer_h) / 2;
  }
  if (!app.preview) {
    veld::platform::WindowSetClientRect(app.window, wx + b->BorderLeft, wy + b->BorderTop, client_w, client_h);
    veld::platform::WindowShow(app.window, true);
    SDL_RaiseWindow(app.window);
  }
  // The first BlitMove only served to read the borders; this one gives the movie its final place
  // in the resized window.
  BlitMove(b, app.movie_x, app.movie_y);
}

}  // namespace

// Leaves the surface open, which lets StartLogo go on using it for the logo. The movie closes
// before the descriptor it was opened on.
void CloseCurrentMovieOnly(PlayerApp& app) {
  if (app.movie) {
    VeldClose(app.movie);
    app.movie = nullptr;
  }
  if (app.file_fd >= 0) {
    ::close(app.file_fd);
    app.file_fd = -1;
  }
}

void CloseCurrentMovie(PlayerApp& app, bool keep_surface) {
  CloseCurrentMovieOnly(app);
  if (app.surface) {
    if (keep_surface) {
      // Only one surface is kept at a time, so an older one is closed before its pointer is
      // overwritten.
      if (app.kept_surface) BlitClose(app.kept_surface);
      app.kept_surface = app.surface;
    } else {
      BlitClose(app.surface);
    }
    app.surface = nullptr;
  }
  if (keep_surface && app.window && !app.settings.black_background && !app.preview) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(app.window, &x, &y);
    const BlitSurface* b = app.kept_surface;
    // SDL reports where the content starts, while LayOutWindow works with the outer frame and adds
    // the border again. Content at 108 with a border of 8 is remembered as 100.
    app.window_x = x - (b ? b->BorderLeft : 0);
    app.window_y = y - (b ? b->BorderTop : 0);
    app.keep_window_position = true;
  }
}

// On true, app.movie and app.surface are open and the window is laid out. On false, the exit code
// is 1 and the window is gone, so the caller can only finish.
bool OpenNextMovie(PlayerApp& app) {
  PlayerSettings& s = app.settings;
  const std::string name = TakeNextMovie(&app.list);
  StorePendingSettings(s);
  const MovieSource src = ResolveMovieName(name);
  uint32_t flags = s.open_flags;
  const void* source = nullptr;
  std::string file_name;
  // Here the movie lies inside the program's own file, starting at src.offset.
  if (src.kind == MovieSourceKind::kOwnFile) {
    app.file_fd = OpenAt(app.program_path, src.offset);
    if (app.file_fd < 0) {
      Fail(app, kErrorOpeningExe, app.program_path);
      return false;
    }
    flags |= VELD_OPEN_FROM_HANDLE;
    source = VELD_FD_SOURCE(app.file_fd);
  } else {
    // Only movies outside the program's file come this way, so a player carrying its own movie
    // never asks about versions.
    if (ToolsBesidePlayer(app.program_path, kToolsProgramName) && VersionCheck(app) == 1) {
      app.exit_code = 1;
      DestroyPlayerWindow(app);
      return false;
    }
    if (src.kind == MovieSourceKind::kFileAt) {
      app.file_fd = OpenAt(MovieFilePath(src.path), src.offset);
      if (app.file_fd < 0) {
        Fail(app, kErrorOpeningFile, MovieFilePath(src.path));
        return false;
      }
      flags |= VELD_OPEN_FROM_HANDLE;
      source = VELD_FD_SOURCE(app.file_fd);
    } else {
      // Kept in a variable of the whole function because source points into it and may be used for
      // a second VeldOpen below.
      file_name = MovieFilePath(src.path);
      source = file_name.c_str();
    }
  }
  app.movie = VeldOpen(source, flags);
  if (!app.movie) {
    Fail(app, VeldLastError(), src.kind == MovieSourceKind::kOwnFile ? app.program_path : MovieFilePath(src.path));
    return false;
  }
  ScreenSize(app);
  // A movie whose own display option doubles it past the screen is shown at its own size
  // (the user's /A and /W /H are kept as given): it is opened again with doubling off.
  const VeldMovie* opened = app.movie;
  // True when the user gave neither a doubling option nor a stretch, so any doubling in the opened
  // movie is its own.
  const bool own_option = ((s.open_flags & VELD_OPEN_DOUBLING) >> 28) == 0 && s.stretch_w_num == 0 &&
                          s.stretch_h_num == 0 && !app.preview;
  if (own_option && (opened->EffectiveFlags & VELD_OPEN_DOUBLING) != 0 &&
      (opened->OutWidth > app.screen_width || opened->OutHeight > app.screen_height)) {
    VeldClose(app.movie);
    app.movie = nullptr;
    StorePendingSettings(s);
    // The first VeldOpen was given this same descriptor, so it must go back to the movie's start.
    // A movie opened by name has no descriptor and is simply opened again.
    if (app.file_fd < 0 || ::lseek(app.file_fd, static_cast<off_t>(src.offset), SEEK_SET) >= 0) {
      app.movie = VeldOpen(source, flags | (7u << 28));
    }
    if (!app.movie) {
      Fail(app, VeldLastError(), src.kind == MovieSourceKind::kOwnFile ? app.program_path : MovieFilePath(src.path));
      return false;
    }
  }
  VeldMovie* m = app.movie;
  app.loop_count = s.loop_count;
  app.logo_showing = false;
  WarnMissingTrack(s, *m, src.kind == MovieSourceKind::kOwnFile ? app.program_path : MovieFilePath(src.path));

  // Output size, stretch flags and doubling by the decoder.
  if (app.preview) {
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    // A preview has to fill the window it is given, so that window's size, at least 1 by 1,
    // replaces the stretch settings.
    s.stretch_w_num = std::max(w, 1);
    s.stretch_h_num = std::max(h, 1);
    s.stretch_w_den = s.stretch_h_den = 1;
  }
  const int32_t option = static_cast<int32_t>((m->EffectiveFlags & VELD_OPEN_DOUBLING) >> 28);
  const OutputSize out = ComputeOutputSize(OutputRequest{m->OutWidth, m->OutHeight, s.stretch_w_num,
                                                         s.stretch_w_den, s.stretch_h_num, s.stretch_h_den,
                                                         app.screen_width, app.screen_height, option});
  // Value 1 doubles only the height, 3 only the width, and the others both: 320 x 200 becomes 320
  // x 400, 640 x 200 or 640 x 400. This must come before BlitOpen, which takes its size from these
  // fields.
  if (out.doubling != 0) {
    if (out.doubling != 3) m->OutHeight *= 2;
    if (out.doubling != 1) m->OutWidth *= 2;
    m->EffectiveFlags = (m->EffectiveFlags & ~VELD_OPEN_DOUBLING) | (static_cast<uint32_t>(out.doubling) << 28);
  }
  // The stretch bits worked out above replace those in the settings.
  const uint32_t request = (s.surface_flags & ~kSurfaceStretchMask) | out.stretch_flags;
  if (s.black_background || s.statistics) app.black_fill = true;

  // The surface; a kept one of the previous movie makes room if the first try fails.
  if (request & kSurfaceChangeMode) BlitRequestDisplayMode(s.mode_width, s.mode_height, s.mode_depth);
  app.surface = BlitOpen(app.window, m->OutWidth, m->OutHeight, request);
  if (!app.surface && app.kept_surface) {
    BlitClose(app.kept_surface);
    app.kept_surface = nullptr;
    app.surface = BlitOpen(app.window, m->OutWidth, m->OutHeight, request);
  }
  if (!app.surface) {
    Fail(app, BlitGetError());
    return false;
  }
  // The old surface is given up only now that the new one is open.
  if (app.kept_surface) {
    BlitClose(app.kept_surface);
    app.kept_surface = nullptr;
  }
  if (app.surface->ChangedMode) {
    app.screen_width = app.surface->ScreenWidth;
    app.screen_height = app.surface->ScreenHeight;
  }
  // Must come before LayOutWindow, which builds the window from the surface's DestWidth and
  // DestHeight.
  BlitSetDestSize(app.surface, out.width, out.height);
  app.frame_x = app.frame_y = 0;
  LayOutWindow(app);
  const int32_t shown = static_cast<int32_t>((m->EffectiveFlags & VELD_OPEN_DOUBLING) >> 28);
  if (shown == 2 || shown == 5 || shown == 6) BlitClear(app.surface);
  if (app.hooks && app.hooks->on_movie) app.hooks->on_movie(name);
  return true;
}

}  // namespace veldplay
