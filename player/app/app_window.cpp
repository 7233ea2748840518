// The player window: creation and what it does with each window event.
#include <SDL.h>

#include "platform/video_sdl.h"
#include "platform/quiet_stderr.h"
#include "platform/web_page.h"
#include "player/app/app_state.h"
#include "player/texts.h"

namespace veldplay {
namespace {

// A screen saver ends on a key, a click, mouse movement or losing the focus. There is no
// screen-saver password on this platform, so the full saver mode ends as the plain one does.
bool IsSaver(const PlayerApp& app) {
  return app.settings.saver_mode == kSaverPlain || app.settings.saver_mode == kSaverFull;
}

void SetPause(PlayerApp& app, bool pause) {
  if (app.movie) VeldSetPause(app.movie, pause ? 1 : 0);
}

// A key or button pressed: a screen saver ends; otherwise playback goes on as it was.
void KeyOrButtonDown(PlayerApp& app) {
  SetPause(app, true);
  if (IsSaver(app)) {
    Quit(app);
    return;
  }
  SetPause(app, app.user_paused);
}

void Character(PlayerApp& app, char c) {
  const int32_t controls = app.settings.controls;
  switch (c) {
    case '\r':
      if (!(controls & kControlNoPause)) SetPause(app, false);
      break;
    case 27:
      if (!(controls & kControlNoQuit)) Quit(app);
      break;
    case ' ':
      if (!(controls & kControlNoPause)) {
        app.user_paused = !app.user_paused;
        SetPause(app, app.user_paused);
      }
      break;
    case '.':
      if (!(controls & kControlNoSkip) && !app.logo_showing) app.ended = true;
      break;
    default:
      break;
  }
}

char KeyCharacter(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return '\r';
    case SDLK_ESCAPE:
    case SDLK_q: return 27;  // 'q' quits as in other players
    case SDLK_SPACE: return ' ';
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD: return '.';
    default: return 0;
  }
}

void MouseMoved(PlayerApp& app, int32_t x, int32_t y) {
  if (!IsSaver(app)) return;
  if (x == app.mouse_x && y == app.mouse_y) return;
  app.mouse_x = x;
  app.mouse_y = y;
  if (++app.mouse_moves <= 5) return;
  app.mouse_moves = 0;
  SetPause(app, true);
  Quit(app);
}

void WindowEvent(PlayerApp& app, const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
      DestroyPlayerWindow(app);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (!app.settings.no_focus_pause) SetPause(app, app.user_paused);
      app.has_focus = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (!app.settings.no_focus_pause) SetPause(app, true);
      app.has_focus = false;
      // A screen saver that loses the focus is being put away.
      if (IsSaver(app)) Quit(app);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      PaintWindow(app);
      break;
    case SDL_WINDOWEVENT_MOVED:
      if (app.surface) {
        // A surface that is the screen itself may only sit where the display can show it.
        const int32_t x = w.data1 + app.movie_x, y = w.data2 + app.movie_y;
        int32_t cx = x, cy = y;
        BlitClampPosition(app.surface, &cx, &cy);
        if ((cx != x || cy != y) && !app.preview) {
          SDL_SetWindowPosition(app.window, cx - app.movie_x, cy - app.movie_y);
        }
        BlitMove(app.surface, app.movie_x, app.movie_y);
      }
      break;
    default:
      break;
  }
}

}  // namespace

bool CreatePlayerWindow(PlayerApp& app) {
  {
    veld::platform::QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  const PlayerSettings& s = app.settings;
  if (app.preview) {
    app.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<intptr_t>(s.saver_mode)));
  } else {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (s.window_style != 0) flags |= SDL_WINDOW_BORDERLESS;
    if (s.topmost || IsSaver(app)) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    app.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  32, 32, flags);
  }
  if (!app.window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (s.hide_cursor) SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void DestroyPlayerWindow(PlayerApp& app) {
  app.window_destroyed = true;
  if (!app.window) return;
  // Surfaces drawing into the window go first.
  if (app.kept_surface) {
    BlitClose(app.kept_surface);
    app.kept_surface = nullptr;
  }
  veld::platform::WindowRemovePicture(app.window);
  if (app.surface) {
    BlitClose(app.surface);
    app.surface = nullptr;
  }
  SDL_DestroyWindow(app.window);
  app.window = nullptr;
  SDL_ShowCursor(SDL_ENABLE);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Quit(PlayerApp& app) {
  app.list_loop_count = 1;
  app.list.clear();
  app.quit_request = app.logo_showing ? 2 : 1;
  if (!app.logo_showing) TakeSummary(app);
  SetPause(app, false);
}

void PaintWindow(PlayerApp& app) {
  if (app.black_fill) veld::platform::WindowFillBlack(app.window);
  app.settings.copy_flags |= kCopyFullRedraw;
  if (app.surface) BlitPresent(app.surface, nullptr, 0);
}

void HandleEvent(PlayerApp& app, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      DestroyPlayerWindow(app);
      break;
    case SDL_WINDOWEVENT:
      WindowEvent(app, e.window);
      break;
    case SDL_KEYDOWN:
      KeyOrButtonDown(app);
      if (const char c = KeyCharacter(e.key.keysym.sym)) Character(app, c);
      break;
    case SDL_MOUSEBUTTONDOWN:
      KeyOrButtonDown(app);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && app.logo_showing) {
        veld::platform::OpenWebPage(std::string(kSiteAddress) + kLogoClickQuery);
      }
      break;
    case SDL_MOUSEMOTION:
      MouseMoved(app, e.motion.x, e.motion.y);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
      // The system is suspending or ending the program: a screen saver quits.
      if (IsSaver(app)) Quit(app);
      break;
    default:
      break;
  }
}

}  // namespace veldplay
