// Shared parts of the blit layer: what the display offers, the style table, process state.
#pragma once
#include <cstdint>

#include "veld/blit/blit.h"

namespace veld::blit {

// What the drawing device offers. Filled from SDL; tests may replace it (SetDeviceOverride).
struct Device {
  bool Available = false;           // the device can be started (the display is always known)
  uint32_t DisplayFormat = 0;       // SDL pixel format of the display
  int32_t ScreenWidth = 0, ScreenHeight = 0, ScreenBits = 0;
  bool PrimaryUsable = true;        // the window surface may be written directly
  uint32_t OverlayCaps = 0, BlitCaps = 0;  // stretch capabilities (BLIT_W_* | BLIT_H_*)
  // Which YUV layouts (YV12, YUY2, UYVY) may be used as overlays and as off-screen textures.
  // Empty (all false) with a real device: then overlays are the renderer's native layouts.
  bool OverlayFormats[3] = {false, false, false};
  bool OffscreenFormats[3] = {true, true, true};
  bool FormatsGiven = false;        // OverlayFormats holds the answer (tests)
};

// Test hooks. Replacing the device changes what BlitOpen believes of the display; SetMode and
// RestoreMode replace the display-mode calls. Pass null to go back to the platform.
struct DeviceOverride {
  Device device;
  int32_t (*SetMode)(SDL_Window* window, int32_t width, int32_t height, int32_t bits) = nullptr;
  void (*RestoreMode)(SDL_Window* window) = nullptr;
};
void SetDeviceOverride(const DeviceOverride* override_);

// Process-wide state (main thread only).
struct State {
  int32_t device_users = 0;
  Device device;
  int32_t request_width = 0, request_height = 0, request_depth = 0;
  bool request_set = false;
  uint32_t mode_window = 0;  // id of the window put into a changed display mode
  bool mode_changed = false;
  bool mode_changed_gdi = false;      // changed on the path that does not use the device
  int32_t surfaces = 0;               // open surfaces
  const char* error = "";
};
State& GlobalState();
void SetError(const char* text);

// The device as the platform reports it now (or the test override).
bool QueryDevice(SDL_Window* window, Device* out);
bool StartDevice(SDL_Window* window, bool change_mode, bool* changed);
void StopDevice();
// Display-mode changes. `fallback_any_depth` adds one last try at any depth.
bool ChangeDisplayMode(SDL_Window* window, bool fallback_any_depth);
void RestoreDisplayMode();
// Depths to try for a depth code, 0-terminated.
void DepthOrder(int32_t code, int32_t out[4]);

// One style's operations.
struct StyleOps {
  const char* name;
  // Makes the buffer; on failure may set a specific error text and returns false.
  bool (*create)(BlitSurface* s, const Device& d, uint32_t request, bool* specific_error);
  bool (*lock)(BlitSurface* s);
  void (*unlock)(BlitSurface* s);
  bool (*present)(BlitSurface* s, const BlitRect* rects, int32_t count);
  void (*destroy)(BlitSurface* s);
};
const StyleOps* StyleTable(int32_t style);  // styles 1..10, else null

// Black of a destination format written into a buffer of `rows` rows (YV12: luma rows; the
// chroma planes follow).
void FillBlack(uint8_t* buffer, int32_t pitch, int32_t width, int32_t rows, int32_t format);

// Stretch needed to draw `from` pixels at `to` pixels, for the width (shift 0) or height axis.
uint32_t StretchNeed(int32_t from, int32_t to, bool width);

// The destination format of a layout given by its bits per pixel and masks, or -1.
int32_t FormatFromMasks(int32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

}  // namespace veld::blit
