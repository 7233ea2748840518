// Creating and closing blit surfaces: the style choice, the capability checks and the
// display-mode change that goes with full-screen play.
#include <SDL.h>

#include <new>

#include "platform/video_sdl.h"
#include "veld/blit/blit_internal.h"

namespace veld::blit {

// Opens a surface by trying drawing styles one after another until a style's create function
// succeeds, and takes everything apart again on close. BlitOpen acquires video, may change the
// display mode and start the shared device, and undoes each of these itself when no style works.
// The surface remembers whether it started the device, so that BlitClose can stop it. If the
// window is destroyed first, DetachSurface releases the drawing early and BlitClose later finishes
// the rest.
extern const StyleOps kWindowStyle;
extern const StyleOps kTextureStyles[9];

const StyleOps* StyleTable(int32_t style) {
  if (style == BLIT_STYLE_WINDOW_SURFACE) return &kWindowStyle;
  // Texture styles start at 2, so style 2 reads entry 0 and style 10 reads entry 8.
  if (style >= BLIT_STYLE_SECTION && style < BLIT_STYLE_COUNT) return &kTextureStyles[style - 2];
  return nullptr;
}

namespace {

constexpr int32_t kMaxSide = 16384;
// Tried from left to right; BlitOpen's automatic count of 10 must match this length.
constexpr int32_t kAutoOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The window goes away before the surface is closed: let go of everything drawn on it now.
// The surface stays valid (its style name and sizes can still be read) until BlitClose.
void ReleaseDrawing(BlitSurface* s) {
  // Unlocking needs the texture or framebuffer that destroy lets go of, so it comes first.
  if (s->Locked) BlitUnlock(s);
  if (const StyleOps* ops = StyleTable(s->Style)) ops->destroy(s);
  // Cleared only after destroy, which may still need the window to release its renderer. From here
  // on BlitLock, BlitPresent and BlitMove refuse the surface.
  s->Window = nullptr;
}

void DetachSurface(SDL_Window* window, void* context) {
  ReleaseDrawing(static_cast<BlitSurface*>(context));
  State& st = GlobalState();
  if (st.mode_changed && st.mode_window == SDL_GetWindowID(window)) RestoreDisplayMode();
}

const char* NoStyleText(int32_t bits) {
  return bits >= 1 && bits <= 8 ? "256 color mode not supported." : "No capable blitting style available.";
}

}  // namespace

}  // namespace veld::blit

using namespace veld::blit;

extern "C" BlitSurface* BlitOpen(SDL_Window* window, int32_t width, int32_t height, uint32_t flags) {
  State& st = GlobalState();
  const int32_t style = static_cast<int32_t>(flags & BLIT_REQ_STYLE);
  // Bad arguments leave before anything is acquired, so there is nothing to undo here.
  if (!window || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      style >= BLIT_STYLE_COUNT) {
    SetError("No capable blitting style available.");
    return nullptr;
  }
  if (!veld::platform::VideoAcquire()) {
    SetError(style == BLIT_STYLE_SECTION ? "Unable to create SDL texture section." : "SDL renderer is not available");
    return nullptr;
  }
  BlitSurface* s = new (std::nothrow) BlitSurface{};
  if (!s) {
    veld::platform::VideoRelease();
    SetError("No capable blitting style available.");
    return nullptr;
  }
  s->Window = window;
  s->MovieWidth = width;
  s->MovieHeight = height;

  const bool want_mode = (flags & BLIT_REQ_CHANGE_MODE) != 0;
  bool changed_now = false, device_started = false, device_failed = false, specific = false;
  Device section_device;
  bool done = false;
  // A style asked for by number becomes a list of one and runs through the same loop.
  const int32_t* order = style == BLIT_STYLE_AUTO ? kAutoOrder : &style;
  const int32_t count = style == BLIT_STYLE_AUTO ? 10 : 1;
  const Device* used = nullptr;

  for (int32_t i = 0; i < count && !done; ++i) {
    const int32_t candidate = order[i];
    if (candidate == BLIT_STYLE_SECTION) {
      if (st.device_users > 0) {
        used = &st.device;  // joins the running device and its display mode
      } else {
        if (want_mode && !st.mode_changed && ChangeDisplayMode(window, true)) {
          changed_now = true;
          st.mode_changed_gdi = true;
        }
        if (!QueryDevice(window, &section_device)) {
          // No display to describe: the buffer cannot be made.
          SetError("Unable to create SDL texture section.");
          // Keeps this message from being replaced by the general one below when the style was
          // asked for by number.
          specific = true;
          continue;
        }
        used = &section_device;
      }
    } else {
      // A device that failed to start is not tried again: an automatic search passes over the
      // remaining texture styles.
      if (device_failed) continue;
      if (!device_started) {
        bool changed = false;
        if (!StartDevice(window, want_mode, &changed)) {
          device_failed = true;
          if (style != BLIT_STYLE_AUTO) {
            SetError("SDL renderer is not available");
            veld::platform::VideoRelease();
            delete s;
            return nullptr;
          }
          continue;
        }
        device_started = true;
        changed_now = changed_now || changed;
      }
      used = &st.device;
    }
    s->Style = candidate;
    // Reset for each attempt, so a message left by an earlier style does not count for this one.
    specific = false;
    done = StyleTable(candidate)->create(s, *used, flags, &specific);
  }

  if (!done) {
    int32_t bits = 0;
    Device d;
    if (device_started) {
      bits = st.device.ScreenBits;
    } else if (QueryDevice(window, &d)) {
      bits = d.ScreenBits;
    }
    if (style == BLIT_STYLE_AUTO || !specific) SetError(NoStyleText(bits));
    if (changed_now) RestoreDisplayMode();
    if (device_started) StopDevice();
    veld::platform::VideoRelease();
    delete s;
    return nullptr;
  }

  s->StartedDevice = device_started ? 1 : 0;
  s->ChangedMode = changed_now ? 1 : 0;
  s->ScreenWidth = used->ScreenWidth;
  s->ScreenHeight = used->ScreenHeight;
  s->ScreenBits = used->ScreenBits;
  s->UploadAll = 1;
  ++st.surfaces;
  // Hooked only after success, so the failure exits above have no hook to remove.
  veld::platform::WindowAddDestroyHook(window, DetachSurface, s);
  BlitMove(s, 0, 0);
  s->DestWidth = width;
  s->DestHeight = height;
  SetError("");
  return s;
}

extern "C" void BlitClose(BlitSurface* s) {
  if (!s) return;
  State& st = GlobalState();
  // A null window means the destroy hook has already released the drawing.
  if (s->Window) {
    veld::platform::WindowRemoveDestroyHook(s->Window, DetachSurface, s);
    ReleaseDrawing(s);
  }
  if (s->StartedDevice) StopDevice();
  // The display mode is shared, so it is restored only when the last open surface closes.
  if (st.surfaces > 0 && --st.surfaces == 0) RestoreDisplayMode();
  veld::platform::VideoRelease();
  delete s;
}
