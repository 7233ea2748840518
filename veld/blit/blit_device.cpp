// Process-wide state of the blit layer: the drawing device, display-mode changes, errors.
#include <SDL.h>

#include <cstdlib>

#include "platform/video_sdl.h"
#include "veld/blit/blit_internal.h"

namespace veld::blit {

namespace {
bool g_override_set = false;
DeviceOverride g_override;
}  // namespace

State& GlobalState() {
  static State state;
  return state;
}

// Only the pointer is kept, so the text must outlive its use, as a string literal does.
void SetError(const char* text) { GlobalState().error = text; }

// The override is copied, so the caller's struct may go away afterwards. Null just clears the
// flag; the old copy is then ignored.
void SetDeviceOverride(const DeviceOverride* override_) {
  g_override_set = override_ != nullptr;
  if (override_) g_override = *override_;
}

bool QueryDevice(SDL_Window* window, Device* out) {
  if (g_override_set) {
    *out = g_override.device;
    return true;
  }
  Device d;
  veld::platform::DisplayInfo info;
  // On failure *out is left untouched.
  if (!veld::platform::DisplayGetInfo(window, &info)) return false;
  d.Available = true;
  d.DisplayFormat = info.Format;
  d.ScreenWidth = info.Width;
  d.ScreenHeight = info.Height;
  d.ScreenBits = info.Bits;
  // The renderer scales by any factor in both directions.
  d.OverlayCaps = BLIT_STRETCH_MASK;
  d.BlitCaps = BLIT_STRETCH_MASK;
  *out = d;
  return true;
}

void DepthOrder(int32_t code, int32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  switch (code) {
    case 8: case 16: case 24: case 32: out[0] = code; break;
    case 1: out[0] = 16; out[1] = 32; out[2] = 24; break;
    case 2: out[0] = 32; out[1] = 24; out[2] = 16; break;
    case 3: out[0] = 32; out[1] = 24; break;
    default: break;
  }
}

static int32_t SetMode(SDL_Window* window, int32_t w, int32_t h, int32_t bits) {
  if (g_override_set && g_override.SetMode) return g_override.SetMode(window, w, h, bits);
  return veld::platform::DisplaySetMode(window, w, h, bits);
}

// With a depth code that DepthOrder does not know, the loop tries nothing and only the any-depth
// fallback can change the mode.
bool ChangeDisplayMode(SDL_Window* window, bool fallback_any_depth) {
  State& st = GlobalState();
  if (!st.request_set) return false;
  st.request_set = false;  // a request is used once
  int32_t depths[4];
  DepthOrder(st.request_depth, depths);
  bool accepted = false;
  for (int i = 0; i < 4 && depths[i] != 0; ++i) {
    int32_t real = SetMode(window, st.request_width, st.request_height, depths[i]);
    // Any nonzero depth counts as success, but the search goes on until the depth obtained is the
    // one asked for. With code 1, a request for 16 that yields 32 is accepted, and 32 is then
    // tried in its own right.
    if (real != 0) accepted = true;
    if (real == depths[i]) break;
  }
  if (!accepted && fallback_any_depth) {
    accepted = SetMode(window, st.request_width, st.request_height, 0) != 0;
  }
  if (accepted) {
    st.mode_window = SDL_GetWindowID(window);
    st.mode_changed = true;
    static bool at_exit = false;
    // The exit handler is registered once, however many mode changes follow.
    if (!at_exit) {
      at_exit = true;
      std::atexit(RestoreDisplayMode);  // a player that exits without closing its surfaces
    }
  }
  return accepted;
}

// Does nothing unless a change is recorded, so it may be called repeatedly, also from the exit
// handler after an earlier restore.
void RestoreDisplayMode() {
  State& st = GlobalState();
  if (!st.mode_changed) return;
  // Found by id: a window that no longer exists has taken its full-screen mode with it.
  SDL_Window* window = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(st.mode_window) : nullptr;
  // The test hook is called even when the window is gone and gets null then; the platform call
  // needs a live window.
  if (g_override_set && g_override.RestoreMode) {
    g_override.RestoreMode(window);
  } else if (window) {
    veld::platform::DisplayRestoreMode(window);
  }
  st.mode_changed = false;
  st.mode_changed_gdi = false;
  st.mode_window = 0;
}

// Counts the users of the device. The first one acquires video and records the device; later ones
// only raise the count, share that record and get *changed = false whatever they asked for. Each
// success needs one StopDevice, while a failure has already released video and leaves the count at
// zero.
bool StartDevice(SDL_Window* window, bool change_mode, bool* changed) {
  State& st = GlobalState();
  *changed = false;
  if (st.device_users > 0) {
    ++st.device_users;
    return true;
  }
  if (!veld::platform::VideoAcquire()) return false;
  Device d;
  if (!QueryDevice(window, &d) || !d.Available) {
    veld::platform::VideoRelease();
    return false;
  }
  // While an earlier mode change is still in force no second one is made, and the request stays
  // pending.
  if (change_mode && st.request_set && !st.mode_changed) {
    *changed = ChangeDisplayMode(window, false);
    // A new mode can alter the screen size and format, so the device is read again before it is
    // stored. If that fails, the mode is restored while video is still held.
    if (*changed && !QueryDevice(window, &d)) {
      RestoreDisplayMode();
      *changed = false;
      veld::platform::VideoRelease();
      return false;
    }
  }
  st.device = d;
  st.device_users = 1;
  return true;
}

// Leaves a changed display mode in place; RestoreDisplayMode is a separate call.
void StopDevice() {
  State& st = GlobalState();
  if (st.device_users <= 0) return;
  if (--st.device_users == 0) veld::platform::VideoRelease();
}

uint32_t StretchNeed(int32_t from, int32_t to, bool width) {
  uint32_t need = 0;
  if (to == from || from <= 0 || to <= 0) return 0;
  if (to > from) {
    need = to % from == 0 ? BLIT_W_ENLARGE_INT : BLIT_W_ENLARGE;
  } else {
    need = from % to == 0 ? BLIT_W_REDUCE_INT : BLIT_W_REDUCE;
  }
  // The height flags lie four bits below the width flags in the same order. Going from 320 to 640
  // is a whole factor: 0x80000000 for the width, 0x08000000 for the height.
  return width ? need : need >> 4;
}

}  // namespace veld::blit

extern "C" const char* BlitGetError(void) { return veld::blit::GlobalState().error; }

extern "C" void BlitRequestDisplayMode(int32_t width, int32_t height, int32_t depth_code) {
  veld::blit::State& st = veld::blit::GlobalState();
  st.request_width = width;
  st.request_height = height;
  st.request_depth = depth_code;
  // A size that is not positive cancels a pending request.
  st.request_set = width > 0 && height > 0;
}
