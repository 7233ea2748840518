// Operations on an open blit surface: output size, placement, locking, presenting.
#include <SDL.h>

#include "platform/video_sdl.h"
#include "veld/blit/blit_internal.h"

using namespace veld::blit;

// Holds the style-independent half of a surface: it keeps sizes, offsets and flags, and passes
// locking and presenting to the functions of the surface's style. The usual cycle is BlitLock,
// writing through Buffer, BlitUnlock, then BlitPresent. Moving or clearing sets UploadAll, which
// makes the texture styles send the whole picture next time.
extern "C" int32_t BlitSetDestSize(BlitSurface* s, int32_t width, int32_t height) {
  if (!s) return 0;
  if (width == 0) width = s->ScreenWidth;
  if (height == 0) height = s->ScreenHeight;
  // Each axis is checked and stored on its own, so a new width can take effect even when a refused
  // height makes the result 0.
  const bool ok_w = width > 0 && (StretchNeed(s->MovieWidth, width, true) & ~s->StretchCaps) == 0;
  const bool ok_h = height > 0 && (StretchNeed(s->MovieHeight, height, false) & ~s->StretchCaps) == 0;
  if (ok_w) s->DestWidth = width;
  if (ok_h) s->DestHeight = height;
  return ok_w && ok_h ? 1 : 0;
}

extern "C" void BlitMove(BlitSurface* s, int32_t x, int32_t y) {
  if (!s || !s->Window) return;
  veld::platform::WindowGeometry g;
  veld::platform::WindowGetGeometry(s->Window, &g);
  s->BorderLeft = g.BorderLeft;
  s->BorderTop = g.BorderTop;
  s->FrameWidth = g.BorderLeft + g.BorderRight;
  s->FrameHeight = g.BorderTop + g.BorderBottom;
  s->WindowWidth = g.ClientWidth + s->FrameWidth;
  s->WindowHeight = g.ClientHeight + s->FrameHeight;
  s->OffsetX = x;
  s->OffsetY = y;
  s->ScreenX = g.ClientX + x;
  s->ScreenY = g.ClientY + y;
  s->Flags |= BLIT_FLAG_REDRAW;
  s->UploadAll = 1;
}

extern "C" void BlitClampPosition(BlitSurface* s, int32_t* x, int32_t* y) {
  if (!s || !x || !y || s->Style != BLIT_STYLE_WINDOW_SURFACE) return;
  int32_t max_x = s->ScreenWidth - s->DestWidth, max_y = s->ScreenHeight - s->DestHeight;
  // The upper limit must come before the zero limit: a movie 1024 wide on a screen of 800 gives
  // -224 here, which is then raised to 0.
  if (*x > max_x) *x = max_x;
  if (*y > max_y) *y = max_y;
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
  // Rows of the movie start on 4-byte boundaries of the framebuffer.
  switch (SDL_BYTESPERPIXEL(s->PixelFormat)) {
    // Rounds down, so the position stays within the limits: x 13 becomes 12 at 4 bytes per pixel
    // and 8 at 3.
    case 4: *x &= ~1; break;
    case 3: *x &= ~7; break;
    default: *x &= ~3; break;
  }
}

extern "C" int32_t BlitLock(BlitSurface* s) {
  if (!s || !s->Window) return 0;
  // Locks do not nest: a second lock succeeds without effect, and one unlock ends both.
  if (s->Locked) return 1;
  const StyleOps* ops = StyleTable(s->Style);
  if (!ops || !ops->lock(s)) {
    s->Buffer = nullptr;
    return 0;
  }
  s->Locked = 1;
  return 1;
}

extern "C" void BlitUnlock(BlitSurface* s) {
  if (!s || !s->Locked) return;
  if (const StyleOps* ops = StyleTable(s->Style)) ops->unlock(s);
  s->Locked = 0;
  s->Buffer = nullptr;
  s->Flags &= ~BLIT_FLAG_REDRAW;
  // More than one unlock before a present makes the texture styles upload everything.
  ++s->UnlocksSincePresent;
  if (s->Style >= BLIT_STYLE_OVERLAY_YV12 && s->Style <= BLIT_STYLE_OVERLAY_UYVY) s->OverlayShown = 1;
}

extern "C" int32_t BlitPresent(BlitSurface* s, const BlitRect* rects, int32_t count) {
  if (!s || !s->Window) return 0;
  const StyleOps* ops = StyleTable(s->Style);
  return ops && ops->present(s, rects, count) ? 1 : 0;
}

extern "C" void BlitClear(BlitSurface* s) {
  if (!s) return;
  // BlitUnlock clears the redraw flag, so a request already pending is saved here and put back
  // afterwards.
  const uint32_t redraw = s->Flags & BLIT_FLAG_REDRAW;
  if (!BlitLock(s)) return;
  const int32_t format = static_cast<int32_t>(s->Flags & BLIT_FLAG_FORMAT);
  const int32_t width = (format == 13 || format == 14) ? (s->MovieWidth + 1) & ~1 : s->MovieWidth;
  FillBlack(s->Buffer, s->Pitch, width, s->BufferHeight, format);
  BlitUnlock(s);
  s->Flags |= redraw;
  s->UploadAll = 1;
}

extern "C" const char* BlitStyleName(const BlitSurface* s) {
  const StyleOps* ops = s ? StyleTable(s->Style) : nullptr;
  return ops ? ops->name : "";
}
