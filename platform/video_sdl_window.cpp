// Windows and their window surfaces.
#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/video_sdl.h"

namespace veld::platform {

namespace {
// Creates, places, shows and destroys windows, and hands out their window surfaces. Destroy hooks
// sit in a heap list held in the window's data; WindowDestroy runs them while the window still
// exists, then removes the picture, the renderer and the window in that order. WindowCreate
// acquires video once for each window and WindowDestroy releases it, so the two belong together.
const char kHooksKey[] = "veld.destroy.hooks";
using HookList = std::vector<std::pair<WindowHook, void*>>;

HookList* Hooks(SDL_Window* window) {
  return static_cast<HookList*>(SDL_GetWindowData(window, kHooksKey));
}
}  // namespace

void WindowAddDestroyHook(SDL_Window* window, WindowHook hook, void* context) {
  if (!window || !hook) return;
  HookList* list = Hooks(window);
  if (!list) {
    list = new HookList;
    SDL_SetWindowData(window, kHooksKey, list);
  }
  list->emplace_back(hook, context);
}

void WindowRemoveDestroyHook(SDL_Window* window, WindowHook hook, void* context) {
  if (!window) return;
  HookList* list = Hooks(window);
  if (!list) return;
  for (auto it = list->begin(); it != list->end(); ++it) {
    // The same hook and context may be added twice; one call removes only the oldest of the two.
    if (it->first == hook && it->second == context) {
      list->erase(it);
      break;
    }
  }
  // The last hook gone: the list goes too, so a window destroyed directly leaks nothing.
  if (list->empty()) {
    SDL_SetWindowData(window, kHooksKey, nullptr);
    delete list;
  }
}

SDL_Window* WindowCreate(const char* title, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t flags) {
  if (!VideoAcquire()) return nullptr;
  Uint32 sdl_flags = 0;
  if (flags & WINDOW_HIDDEN) sdl_flags |= SDL_WINDOW_HIDDEN;
  if (flags & WINDOW_BORDERLESS) sdl_flags |= SDL_WINDOW_BORDERLESS;
  if (flags & WINDOW_TOPMOST) sdl_flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  // A negative coordinate asks for centring here, whereas WindowSetClientRect passes negative
  // positions on as they are.
  int px = x < 0 ? SDL_WINDOWPOS_CENTERED : x;
  int py = y < 0 ? SDL_WINDOWPOS_CENTERED : y;
  SDL_Window* window = SDL_CreateWindow(title ? title : "", px, py, width < 1 ? 1 : width,
                                        height < 1 ? 1 : height, sdl_flags);
  // Without a window nobody would call WindowDestroy, so the acquire is undone here.
  if (!window) VideoRelease();
  return window;
}

void WindowDestroy(SDL_Window* window) {
  if (!window) return;
  // Hooks may remove themselves (or others) while they run: take them one at a time.
  while (HookList* list = Hooks(window)) {
    if (list->empty()) {
      SDL_SetWindowData(window, kHooksKey, nullptr);
      delete list;
      break;
    }
    // The newest hook runs first. It is copied and taken off the list before the call, because the
    // hook may remove the last entry and so delete the list; the loop looks the list up again each
    // time.
    auto [hook, context] = list->back();
    list->pop_back();
    hook(window, context);
  }
  // The picture's texture belongs to the renderer destroyed on the next line, so it goes first.
  WindowRemovePicture(window);
  if (SDL_Renderer* r = SDL_GetRenderer(window)) SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  VideoRelease();
}

void WindowGetGeometry(SDL_Window* window, WindowGeometry* out) {
  *out = WindowGeometry{};
  if (!window) return;
  SDL_GetWindowPosition(window, &out->ClientX, &out->ClientY);
  SDL_GetWindowSize(window, &out->ClientWidth, &out->ClientHeight);
  int top = 0, left = 0, bottom = 0, right = 0;
  // When the border sizes cannot be had, they stay at the 0 set by the reset above.
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
    out->BorderLeft = left;
    out->BorderTop = top;
    out->BorderRight = right;
    out->BorderBottom = bottom;
  }
  Uint32 f = SDL_GetWindowFlags(window);
  out->Visible = (f & SDL_WINDOW_SHOWN) && !(f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

void WindowSetClientRect(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!window) return;
  SDL_SetWindowPosition(window, x, y);
  if (width > 0 && height > 0) SDL_SetWindowSize(window, width, height);
}

void WindowShow(SDL_Window* window, bool show) {
  if (!window) return;
  if (show) {
    SDL_ShowWindow(window);
  } else {
    SDL_HideWindow(window);
  }
}

SDL_Surface* WindowSurfaceGet(SDL_Window* window) {
  if (!window) return nullptr;
  // A window drawn by a renderer keeps it; ours goes away with its last user.
  if (SDL_GetRenderer(window)) return nullptr;
  // Fetched anew on each call, since a resize makes an earlier surface invalid.
  return SDL_GetWindowSurface(window);
}

bool WindowSurfaceUpdate(SDL_Window* window, const SDL_Rect* rects, int32_t count) {
  if (!window) return false;
  // A count of 0 or less updates the whole window and ignores rects.
  if (count <= 0) return SDL_UpdateWindowSurface(window) == 0;
  return SDL_UpdateWindowSurfaceRects(window, rects, count) == 0;
}

}  // namespace veld::platform
