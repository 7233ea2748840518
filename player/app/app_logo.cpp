// The closing logo: a one-frame movie built into the program, shown for 2.25 seconds after
// the last movie. Without a screen (SDL's dummy or offscreen video) there is nothing to
// look at, and the program ends without waiting for it.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/video_sdl.h"
#include "player/app/app_state.h"

namespace veldplay {
namespace {

bool NoScreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

void StartLogo(PlayerApp& app) {
  TakeSummary(app);
  const bool show = !NoScreen() || (app.hooks && app.hooks->logo_without_display);
  VeldMovie* logo = show ? VeldOpenMemory(kLogoMovie, kLogoMovieSize, VELD_OPEN_IN_MEMORY) : nullptr;
  CloseCurrentMovieOnly(app);
  app.logo_showing = true;
  app.logo_drawn = false;
  if (!logo) {
    app.logo_end = 0;
    return;
  }
  app.movie = logo;
  app.black_fill = true;
  app.loop_count = -1;
  app.logo_end = TOVTimerRead() + 2250;
  app.statistics = false;
  veld::platform::WindowRemovePicture(app.window);
  veld::platform::WindowFillBlack(app.window);
  app.user_paused = false;

  const int32_t lw = logo->OutWidth, lh = logo->OutHeight;
  BlitSurface* s = app.surface;
  if (!s || s->MovieWidth < lw || s->MovieHeight < lh) {
    PlayerSettings& set = app.settings;
    uint32_t request = set.surface_flags & (kSurfaceStyleMask | kSurfaceChangeMode);
    if ((request & kSurfaceChangeMode) && (set.mode_width < lw || set.mode_height < lh)) {
      request &= ~kSurfaceChangeMode;
      set.black_background = false;
    }
    BlitSurface* fresh = BlitOpen(app.window, lw, lh, request);
    if (!fresh) {
      VeldClose(logo);
      app.movie = nullptr;
      app.logo_end = 0;
      return;
    }
    if (s) BlitClose(s);
    app.surface = s = fresh;
    BlitMove(s, 0, 0);
    if (!set.black_background && !app.preview) {
      veld::platform::WindowSetClientRect(app.window, (s->ScreenWidth - lw) / 2, (s->ScreenHeight - lh) / 2, lw, lh);
      veld::platform::WindowShow(app.window, true);
    }
    app.movie_x = app.movie_y = 0;
  } else {
    BlitClear(s);
  }
  // No stretching: the surface's buffer is shown 1:1, centred where the movie was, and the
  // logo is placed in the middle of that buffer.
  const int32_t old_w = s->DestWidth, old_h = s->DestHeight;
  BlitSetDestSize(s, s->MovieWidth, s->MovieHeight);
  app.movie_x += (old_w - s->DestWidth) / 2;
  app.movie_y += (old_h - s->DestHeight) / 2;
  app.frame_x = (s->MovieWidth - lw) / 2;
  app.frame_y = (s->MovieHeight - lh) / 2;
  BlitMove(s, app.movie_x, app.movie_y);
}

}  // namespace veldplay
