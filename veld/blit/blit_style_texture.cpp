// Styles 2 to 10: the frame goes into a streaming texture that the window's renderer draws,
// scaled to the output size. Every style but 9 converts into a buffer in plain memory that
// keeps the previous frame, and uploads the changed rectangles on present; style 9 writes
// into the locked texture itself.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/video_sdl.h"
#include "veld/blit/blit_internal.h"

namespace veld::blit {

namespace {

// Implements the texture-backed styles with one set of functions that branch on the style number
// and on whether the surface owns a memory buffer. Creation checks stretching and format support,
// then acquires the renderer, the texture and, except for the off-screen video style, the buffer.
// A lock hands out either that buffer or the locked texture; present uploads what changed, clears
// the target and draws the texture at the destination rectangle. Memory being null is what tells
// lock, unlock and present to work on the texture directly.
constexpr uint32_t kYuvFormats[3] = {SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_YUY2,
                                     SDL_PIXELFORMAT_UYVY};

bool IsOverlay(int32_t style) { return style >= 3 && style <= 5; }
int32_t YuvIndex(int32_t style) {
  // Styles 3 to 5 and 6 to 8 run through the same three layouts: 4 and 7 both give 1, which is
  // YUY2. The RGB styles give -1.
  if (style >= 3 && style <= 5) return style - 3;
  if (style >= 6 && style <= 8) return style - 6;
  return -1;
}

// The buffer layout of the memory-section style (always without alpha).
uint32_t SectionFormat(const Device& d) {
  if (d.ScreenBits == 32) return SDL_PIXELFORMAT_RGB888;
  if (d.ScreenBits == 24) return SDL_PIXELFORMAT_BGR24;
  return BlitSurfaceFormat(d.DisplayFormat) == 10 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
}

// The display's own RGB layout; an alpha channel the display ignores is dropped.
uint32_t DisplayRgbFormat(uint32_t format) {
  switch (format) {
    case SDL_PIXELFORMAT_ARGB8888: return SDL_PIXELFORMAT_RGB888;
    case SDL_PIXELFORMAT_ABGR8888: return SDL_PIXELFORMAT_BGR888;
    case SDL_PIXELFORMAT_ARGB1555: return SDL_PIXELFORMAT_RGB555;
    default: return format;
  }
}

// For v of zero or more: RoundUp(100, 64) is 163 / 64 * 64 = 128.
int64_t RoundUp(int64_t v, int64_t m) { return (v + m - 1) / m * m; }

bool AllocateMemory(BlitSurface* s, int32_t format) {
  int64_t w = s->MovieWidth, h = s->MovieHeight, pitch, rows = h, total;
  if (format == 15) {
    pitch = RoundUp(w, 64);  // chroma rows (half the pitch) stay 32-byte aligned
    rows = RoundUp(h, 2);
    // One luma plane and two chroma planes of half the pitch and half the rows. A 100x51 movie
    // gets pitch 128 and 52 rows: 6656 luma bytes plus 3328 chroma bytes, 9984 in all.
    total = pitch * rows + (pitch / 2) * rows;
  } else if (format == 13 || format == 14) {
    // Two pixels share four bytes, so an odd width is first made even: 101 becomes 102 pixels, 204
    // bytes, and a pitch of 224.
    pitch = RoundUp(RoundUp(w, 2) * 2, 32);
    total = pitch * rows;
  } else {
    int64_t bpp = SDL_BYTESPERPIXEL(s->PixelFormat);
    // 100 pixels grow to 104 at 4 bytes each (416 bytes) but to 128 at 3 bytes each (384 bytes).
    int64_t padded = w;
    while ((padded * bpp) % 32 != 0) ++padded;  // whole pixels, rows of 32-byte multiples
    pitch = padded * bpp;
    total = pitch * rows;
  }
  // aligned_alloc expects a size that is a multiple of the alignment, hence the rounding of the
  // total.
  void* p = std::aligned_alloc(32, static_cast<size_t>(RoundUp(total, 32)));
  if (!p) return false;
  s->Memory = static_cast<uint8_t*>(p);
  s->MemoryPitch = static_cast<int32_t>(pitch);
  s->MemoryHeight = static_cast<int32_t>(rows);
  // Starts black, so a present before the first conversion does not show leftover memory. Packed
  // YUV is filled to an even width to complete the last pixel pair.
  FillBlack(s->Memory, s->MemoryPitch, static_cast<int32_t>(format == 13 || format == 14 ? RoundUp(w, 2) : w),
            s->MemoryHeight, format);
  return true;
}

// Also cleans up a half-built surface: each resource is checked and its pointer cleared, so a
// second call does nothing. The texture goes before the renderer it belongs to.
void DestroyTextureStyle(BlitSurface* s) {
  std::free(s->Memory);
  s->Memory = nullptr;
  if (s->Texture) SDL_DestroyTexture(s->Texture);
  s->Texture = nullptr;
  if (s->Renderer) veld::platform::RendererRelease(s->Window);
  s->Renderer = nullptr;
}

bool CreateTextureStyle(BlitSurface* s, const Device& d, uint32_t request, bool* specific) {
  const int32_t style = s->Style;
  const bool section = style == 2;
  const int32_t yuv = YuvIndex(style);
  const uint32_t wanted = request & BLIT_STRETCH_MASK;
  uint32_t caps = section ? BLIT_STRETCH_MASK : IsOverlay(style) ? d.OverlayCaps : d.BlitCaps;
  // One requested stretch ability missing from the caps is enough to refuse the style, before
  // anything is acquired.
  if (wanted & ~caps) return false;

  uint32_t sdl_format;
  if (section) {
    if (d.ScreenBits < 16) {
      SetError("256 color mode not supported.");
      *specific = true;
      return false;
    }
    sdl_format = SectionFormat(d);
  } else if (yuv >= 0) {
    if (!IsOverlay(style) && !d.OffscreenFormats[yuv]) return false;
    // Without a format list from the device, this check is put off until the renderer exists and
    // can be asked.
    if (IsOverlay(style) && d.FormatsGiven && !d.OverlayFormats[yuv]) return false;
    sdl_format = kYuvFormats[yuv];
  } else {
    sdl_format = DisplayRgbFormat(d.DisplayFormat);
    int32_t f = BlitSurfaceFormat(sdl_format);
    if (f < 0) {
      SetError("Video mode not supported.");
      *specific = true;
      return false;
    }
    if (f == 0) return false;  // a palettised display: try the next style
  }
  const int32_t format = BlitSurfaceFormat(sdl_format);

  // Common exit once resources may exist: it releases whatever was built so far. Only the section
  // style reports its own error text; the others leave the message to BlitOpen.
  auto fail = [&]() {
    if (section) {
      SetError("Unable to create SDL texture section.");
      *specific = true;
    }
    DestroyTextureStyle(s);
    return false;
  };
  s->Renderer = veld::platform::RendererAcquire(s->Window);
  if (!s->Renderer) return fail();
  // Overlays are the layouts the renderer shows without converting them first.
  if (IsOverlay(style) && !d.FormatsGiven &&
      !veld::platform::RendererHasNativeFormat(s->Renderer, sdl_format)) {
    DestroyTextureStyle(s);
    return false;
  }
  s->Texture = veld::platform::TextureCreateStreaming(s->Renderer, sdl_format, s->MovieWidth, s->MovieHeight);
  if (!s->Texture) return fail();
  s->PixelFormat = sdl_format;
  if (style == BLIT_STYLE_OFFSCREEN_VIDEO) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s->Texture, nullptr, &pixels, &pitch) != 0) return fail();
    // A freshly locked texture has no defined contents, so it is filled with black before it can
    // be shown.
    FillBlack(static_cast<uint8_t*>(pixels), pitch, s->MovieWidth, s->MovieHeight, format);
    SDL_UnlockTexture(s->Texture);
  } else if (!AllocateMemory(s, format)) {
    return fail();
  }
  s->StretchCaps = caps;
  // This assignment replaces all flags with the format number in the low bits, so the flags below
  // must be added after it.
  s->Flags = static_cast<uint32_t>(format);
  if (IsOverlay(style)) s->Flags |= BLIT_FLAG_DIRECT;
  if (!IsOverlay(style) && wanted) s->Flags |= BLIT_FLAG_STRETCHED;
  return true;
}

bool LockTextureStyle(BlitSurface* s) {
  // The buffer keeps the previous frame, so no redraw is requested and the texture stays unlocked
  // until upload.
  if (s->Memory) {
    s->Buffer = s->Memory;
    s->Pitch = s->MemoryPitch;
    s->BufferHeight = s->MemoryHeight;
    return true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(s->Texture, nullptr, &pixels, &pitch) != 0) return false;
  s->Buffer = static_cast<uint8_t*>(pixels);
  s->Pitch = pitch;
  s->BufferHeight = s->MovieHeight;
  // A locked texture need not hold the previous picture: convert all of it.
  s->Flags |= BLIT_FLAG_REDRAW;
  return true;
}

void UnlockTextureStyle(BlitSurface* s) {
  if (!s->Memory) SDL_UnlockTexture(s->Texture);
}

// Copies one rectangle (already inside the movie) of the memory buffer into the texture.
bool Upload(BlitSurface* s, int32_t x, int32_t y, int32_t w, int32_t h) {
  const uint32_t f = s->PixelFormat;
  if (f == SDL_PIXELFORMAT_YV12 || f == SDL_PIXELFORMAT_YUY2 || f == SDL_PIXELFORMAT_UYVY) {
    // Chroma is shared by pixel pairs (and row pairs): widen to even edges.
    int32_t x1 = x + w, y1 = y + h;
    // A rectangle at x 3, 4 wide, covers columns 3 to 6; it becomes x 2, 6 wide, covering 2 to 7.
    x &= ~1;
    x1 = (x1 + 1) & ~1;
    // With an odd movie width the right edge may stay odd, since the rectangle must not pass the
    // texture's edge.
    if (x1 > s->MovieWidth) x1 = s->MovieWidth;
    w = x1 - x;
    // Only YV12 shares chroma between rows; the packed layouts keep their top and bottom edges.
    if (f == SDL_PIXELFORMAT_YV12) {
      y &= ~1;
      y1 = (y1 + 1) & ~1;
      if (y1 > s->MovieHeight) y1 = s->MovieHeight;
    }
    h = y1 - y;
  }
  SDL_Rect r{x, y, w, h};
  if (f == SDL_PIXELFORMAT_YV12) {
    const int64_t p = s->MemoryPitch, cp = p / 2, crows = s->MemoryHeight / 2;
    const uint8_t* luma = s->Memory + y * p + x;
    // V lies directly after the luma rows and U after V. With pitch 128 and 52 rows, V starts at
    // byte 6656 and U at 8320. The SDL call takes U before V.
    const uint8_t* v = s->Memory + p * s->MemoryHeight + (y / 2) * cp + x / 2;
    const uint8_t* u = v + cp * crows;
    return SDL_UpdateYUVTexture(s->Texture, &r, luma, static_cast<int>(p), u, static_cast<int>(cp), v,
                                static_cast<int>(cp)) == 0;
  }
  int64_t bpp = (f == SDL_PIXELFORMAT_YUY2 || f == SDL_PIXELFORMAT_UYVY) ? 2 : SDL_BYTESPERPIXEL(f);
  const uint8_t* src = s->Memory + int64_t{y} * s->MemoryPitch + x * bpp;
  return SDL_UpdateTexture(s->Texture, &r, src, s->MemoryPitch) == 0;
}

bool PresentTextureStyle(BlitSurface* s, const BlitRect* rects, int32_t count) {
  if (s->Locked) return false;
  bool ok = true;
  if (s->Memory) {
    // The rectangles are trusted for a single update only: after more than one unlock since the
    // last present, earlier changes could be missed, so the whole movie is uploaded.
    if (s->UploadAll || s->UnlocksSincePresent > 1 || count <= 0 || !rects) {
      ok = Upload(s, 0, 0, s->MovieWidth, s->MovieHeight);
    } else {
      for (int32_t i = 0; i < count; ++i) {
        int64_t x0 = rects[i].X, y0 = rects[i].Y;
        // 64-bit sums keep extreme coordinates from overflowing before they are clipped.
        int64_t x1 = x0 + rects[i].Width, y1 = y0 + rects[i].Height;
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > s->MovieWidth) x1 = s->MovieWidth;
        if (y1 > s->MovieHeight) y1 = s->MovieHeight;
        if (x1 <= x0 || y1 <= y0) continue;
        // Upload stands before ok, so one failure does not stop the remaining rectangles.
        ok = Upload(s, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                    static_cast<int32_t>(y1 - y0)) && ok;
      }
    }
    s->UploadAll = 0;
  }
  s->UnlocksSincePresent = 0;
  SDL_SetRenderDrawColor(s->Renderer, 0, 0, 0, 255);
  // The picture may not cover the whole target, and SDL does not keep the back buffer's contents
  // after a present.
  SDL_RenderClear(s->Renderer);
  // An overlay stays black until its first unlock sets OverlayShown.
  if (!IsOverlay(s->Style) || s->OverlayShown) {
    SDL_Rect dst{s->OffsetX, s->OffsetY, s->DestWidth, s->DestHeight};
    ok = SDL_RenderCopy(s->Renderer, s->Texture, nullptr, &dst) == 0 && ok;
  }
  ok = veld::platform::WindowDrawPicture(s->Window, s->Renderer, true) && ok;
  SDL_RenderPresent(s->Renderer);
  return ok;
}

}  // namespace

// The order must follow the style numbers, because StyleTable picks an entry by style - 2. The
// entries differ only in name; the shared functions read the style from the surface.
extern const StyleOps kTextureStyles[9] = {
    {"SDL texture section", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL YV12 texture overlay", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL YUY2 texture overlay", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL UYVY texture overlay", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL YV12 off-screen texture", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL YUY2 off-screen texture", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL UYVY off-screen texture", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL RGB off-screen video texture", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
    {"SDL RGB off-screen system texture", CreateTextureStyle, LockTextureStyle, UnlockTextureStyle, PresentTextureStyle, DestroyTextureStyle},
};

}  // namespace veld::blit
