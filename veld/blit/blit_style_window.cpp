// Style 1: the frame is written straight into the window's own framebuffer, unscaled.
#include <SDL.h>

#include "platform/video_sdl.h"
#include "veld/blit/blit_internal.h"

namespace veld::blit {

namespace {

// Lets frames be converted directly into the window's framebuffer, without scaling or a buffer in
// between. Creation refuses any stretch request, palettised displays and unknown layouts, then
// remembers the framebuffer's address, size and format. Each lock fetches the framebuffer again,
// compares it with those remembered values and points Buffer at the movie's top left pixel.
// Present then shows the changed rectangles, moved from movie to window coordinates. The surface
// only borrows the framebuffer, so destroying the style just forgets it.
bool CreateWindowStyle(BlitSurface* s, const Device& d, uint32_t request, bool* specific) {
  if (request & BLIT_STRETCH_MASK) return false;  // cannot stretch at all
  if (!d.PrimaryUsable || d.ScreenBits <= 8) return false;
  SDL_Surface* ws = veld::platform::WindowSurfaceGet(s->Window);
  if (!ws) return false;
  if (SDL_MUSTLOCK(ws)) {
    if (SDL_LockSurface(ws) != 0) return false;
    SDL_UnlockSurface(ws);
  }
  int32_t format = BlitSurfaceFormat(ws->format->format);
  if (format < 0) {
    SetError("Video mode not supported.");
    *specific = true;
    return false;
  }
  if (format == 0) return false;
  s->WindowSurface = ws;
  s->PixelFormat = ws->format->format;
  s->FramebufferPixels = ws->pixels;
  s->FramebufferWidth = ws->w;
  s->FramebufferHeight = ws->h;
  s->StretchCaps = 0;
  s->Flags = static_cast<uint32_t>(format) | BLIT_FLAG_DIRECT;
  return true;
}

bool LockWindowStyle(BlitSurface* s) {
  SDL_Surface* ws = veld::platform::WindowSurfaceGet(s->Window);
  if (!ws) return false;
  if (ws != s->WindowSurface || ws->pixels != s->FramebufferPixels || ws->w != s->FramebufferWidth ||
      ws->h != s->FramebufferHeight || ws->format->format != s->PixelFormat) {
    // A new framebuffer (the window changed size): nothing of the old picture is in it.
    if (BlitSurfaceFormat(ws->format->format) != static_cast<int32_t>(s->Flags & BLIT_FLAG_FORMAT)) {
      // The format in Flags was settled at creation, so a framebuffer with another layout is
      // refused, not adopted.
      return false;
    }
    s->WindowSurface = ws;
    s->PixelFormat = ws->format->format;
    s->FramebufferPixels = ws->pixels;
    s->FramebufferWidth = ws->w;
    s->FramebufferHeight = ws->h;
    s->Flags |= BLIT_FLAG_REDRAW;
  }
  // The copy writes the whole movie area; it must lie inside the framebuffer.
  if (s->OffsetX < 0 || s->OffsetY < 0 || int64_t{s->OffsetX} + s->MovieWidth > ws->w ||
      int64_t{s->OffsetY} + s->MovieHeight > ws->h) {
    return false;
  }
  if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return false;
  int32_t bpp = ws->format->BytesPerPixel;
  // At offset (8, 2) with a pitch of 2560 and 4 bytes per pixel, the movie starts 2 * 2560 + 8 * 4
  // = 5152 bytes in.
  s->Buffer = static_cast<uint8_t*>(ws->pixels) + int64_t{s->OffsetY} * ws->pitch +
              int64_t{s->OffsetX} * bpp;
  s->Pitch = ws->pitch;
  s->BufferHeight = s->MovieHeight;
  return true;
}

void UnlockWindowStyle(BlitSurface* s) {
  if (s->WindowSurface && SDL_MUSTLOCK(s->WindowSurface)) SDL_UnlockSurface(s->WindowSurface);
}

bool PresentWindowStyle(BlitSurface* s, const BlitRect* rects, int32_t count) {
  SDL_Surface* ws = veld::platform::WindowSurfaceGet(s->Window);
  if (!ws) return false;
  // Without a usable list the whole window is updated.
  if (count <= 0 || !rects) {
    bool ok = veld::platform::WindowDrawPicture(s->Window, nullptr, true);
    return veld::platform::WindowSurfaceUpdate(s->Window, nullptr, 0) && ok;
  }
  // Rectangles are sent in batches of up to 16, so the array needs no allocation: 20 visible ones
  // go out as 16 and then 4.
  SDL_Rect out[16];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    int64_t x0 = int64_t{s->OffsetX} + rects[i].X, y0 = int64_t{s->OffsetY} + rects[i].Y;
    int64_t x1 = x0 + rects[i].Width, y1 = y0 + rects[i].Height;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > ws->w) x1 = ws->w;
    if (y1 > ws->h) y1 = ws->h;
    // Rectangles that lie wholly outside the framebuffer are dropped after clipping.
    if (x1 <= x0 || y1 <= y0) continue;
    out[n++] = SDL_Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                        static_cast<int>(y1 - y0)};
    if (n == 16) {
      if (!veld::platform::WindowSurfaceUpdate(s->Window, out, n)) return false;
      n = 0;
    }
  }
  // Nothing is left over when every rectangle was clipped away or the last batch was exactly full;
  // that counts as success.
  bool ok = n == 0 || veld::platform::WindowSurfaceUpdate(s->Window, out, n);
  return veld::platform::WindowDrawPicture(s->Window, nullptr, false) && ok;
}

void DestroyWindowStyle(BlitSurface* s) { s->WindowSurface = nullptr; }

}  // namespace

extern const StyleOps kWindowStyle = {"SDL window surface", CreateWindowStyle,
                                      LockWindowStyle, UnlockWindowStyle, PresentWindowStyle,
                                      DestroyWindowStyle};

}  // namespace veld::blit
