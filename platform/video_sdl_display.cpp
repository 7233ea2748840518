// SDL video start-up and display modes.
#include "platform/video_sdl.h"
#include "platform/quiet_stderr.h"

#include <SDL.h>

#include <cstdlib>

namespace veld::platform {

namespace {
int g_video_users = 0;
bool g_video_started = false;
}

bool VideoAcquire() {
  if (!g_video_started) {
    // Window surfaces in plain memory: a renderer can later be made for the same window.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_video_started = true;
  }
  ++g_video_users;
  return true;
}

// Video stays started when its last user goes: starting some display drivers a second time
// in one process fails. VideoShutdown ends it.
void VideoRelease() {
  if (g_video_users > 0) --g_video_users;
}

void VideoShutdown() {
  if (!g_video_started || g_video_users > 0) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_video_started = false;
}

int32_t DisplayFormatBits(uint32_t sdl_format) {
  if (sdl_format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_FOURCC(sdl_format)) return 0;
  int32_t bytes = SDL_BYTESPERPIXEL(sdl_format);
  return bytes >= 1 && bytes <= 4 ? bytes * 8 : 0;
}

static int DisplayIndexOf(SDL_Window* window) {
  int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
  return index < 0 ? 0 : index;
}

bool DisplayGetInfo(SDL_Window* window, DisplayInfo* out) {
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(DisplayIndexOf(window), &mode) != 0) return false;
  uint32_t format = mode.format;
  if (DisplayFormatBits(format) == 0 && window) format = SDL_GetWindowPixelFormat(window);
  if (DisplayFormatBits(format) == 0) format = SDL_PIXELFORMAT_RGB888;
  out->Width = mode.w;
  out->Height = mode.h;
  out->Format = format;
  out->Bits = DisplayFormatBits(format);
  return true;
}

int32_t DisplaySetMode(SDL_Window* window, int32_t width, int32_t height, int32_t bits) {
  if (!window) return 0;
  int display = DisplayIndexOf(window);
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return 0;
  int count = SDL_GetNumDisplayModes(display);
  SDL_DisplayMode best{};
  bool found = false;
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    if (m.w != width || m.h != height) continue;
    if (bits != 0 && DisplayFormatBits(m.format) != bits) continue;
    // Modes come sorted best first; prefer the desktop's refresh rate among equals.
    if (!found || (m.refresh_rate == desktop.refresh_rate && best.refresh_rate != desktop.refresh_rate)) {
      best = m;
      found = true;
    }
  }
  if (!found) return 0;
  if (SDL_SetWindowDisplayMode(window, &best) != 0) return 0;
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return 0;
  SDL_DisplayMode now;
  if (SDL_GetCurrentDisplayMode(DisplayIndexOf(window), &now) != 0) return 0;
  return DisplayFormatBits(now.format);
}

void DisplayRestoreMode(SDL_Window* window) {
  if (window) SDL_SetWindowFullscreen(window, 0);
}

}  // namespace veld::platform
