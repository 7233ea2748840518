// Blit surfaces: the buffer a decoded frame is converted into, bound to the player's window,
// and the ways of bringing it to the screen (the blitting styles).
//
// Typical use: BlitOpen; BlitSetDestSize; BlitMove; then per frame BlitLock, convert into
// (Buffer, Pitch, BufferHeight) with the destination format in the low four bits of Flags,
// BlitUnlock, BlitPresent with the frame's changed rectangles; BlitClose at the end.
#pragma once
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

extern "C" {

// Blitting styles (the player's /B value).
inline constexpr int32_t BLIT_STYLE_AUTO = 0;
inline constexpr int32_t BLIT_STYLE_WINDOW_SURFACE = 1;   // straight into the window surface
inline constexpr int32_t BLIT_STYLE_SECTION = 2;          // memory buffer in the display's format
inline constexpr int32_t BLIT_STYLE_OVERLAY_YV12 = 3;     // YUV layouts the renderer shows itself
inline constexpr int32_t BLIT_STYLE_OVERLAY_YUY2 = 4;
inline constexpr int32_t BLIT_STYLE_OVERLAY_UYVY = 5;
inline constexpr int32_t BLIT_STYLE_OFFSCREEN_YV12 = 6;   // YUV textures, converted when needed
inline constexpr int32_t BLIT_STYLE_OFFSCREEN_YUY2 = 7;
inline constexpr int32_t BLIT_STYLE_OFFSCREEN_UYVY = 8;
inline constexpr int32_t BLIT_STYLE_OFFSCREEN_VIDEO = 9;  // RGB texture written in place
inline constexpr int32_t BLIT_STYLE_OFFSCREEN_SYSTEM = 10;  // RGB memory buffer, uploaded
inline constexpr int32_t BLIT_STYLE_COUNT = 11;

// Request flags of BlitOpen (and stretch capabilities, same bits).
enum : uint32_t {
  BLIT_REQ_STYLE = 0x0000001Fu,
  BLIT_REQ_CHANGE_MODE = 0x00800000u,
  BLIT_W_ENLARGE_INT = 0x80000000u,
  BLIT_W_ENLARGE = 0x40000000u,
  BLIT_W_REDUCE_INT = 0x20000000u,
  BLIT_W_REDUCE = 0x10000000u,
  BLIT_H_ENLARGE_INT = 0x08000000u,
  BLIT_H_ENLARGE = 0x04000000u,
  BLIT_H_REDUCE_INT = 0x02000000u,
  BLIT_H_REDUCE = 0x01000000u,
  BLIT_STRETCH_MASK = 0xFF000000u,
};

// Surface flags handed on to the frame copy.
enum : uint32_t {
  BLIT_FLAG_FORMAT = 0x0000000Fu,     // destination format 0..15
  BLIT_FLAG_DIRECT = 0x04000000u,     // the buffer is the screen or an overlay
  BLIT_FLAG_STRETCHED = 0x08000000u,  // stretching was asked of a buffer that is scaled
  BLIT_FLAG_REDRAW = 0x80000000u,     // everything must be converted again
};

// Rectangles are in movie (output) pixels.
typedef struct BlitRect {
  int32_t X, Y, Width, Height;
} BlitRect;

typedef struct BlitSurface {
  SDL_Window* Window;
  int32_t MovieWidth, MovieHeight;  // the source size
  int32_t DestWidth, DestHeight;    // the output size
  int32_t WindowWidth, WindowHeight;  // outer size of the window
  int32_t BorderLeft, BorderTop;      // client area's offset inside the outer rectangle
  int32_t FrameWidth, FrameHeight;    // outer size minus client size
  int32_t OffsetX, OffsetY;           // the movie's offset inside the client area
  int32_t ScreenX, ScreenY;           // the movie area's position on the screen
  int32_t Style;
  uint32_t StretchCaps;
  uint32_t Flags;  // destination format | BLIT_FLAG_*

  // Drawing objects: the window surface (style 1), or the renderer and its texture with,
  // except for style 9, a buffer in plain memory uploaded on present.
  SDL_Surface* WindowSurface;
  void* FramebufferPixels;  // the window surface as last locked, to notice a new one
  int32_t FramebufferWidth, FramebufferHeight;
  SDL_Renderer* Renderer;
  SDL_Texture* Texture;
  uint32_t PixelFormat;  // SDL pixel format of the buffer
  uint8_t* Memory;
  int32_t MemoryPitch, MemoryHeight;

  // While locked: where the copy writes (BufferHeight rows of Pitch bytes; for planar YV12
  // the two chroma planes follow the luma rows).
  uint8_t* Buffer;
  int32_t Pitch, BufferHeight;
  int32_t Locked;

  int32_t OverlayShown;
  int32_t StartedDevice;  // this surface counts as a user of the drawing device
  int32_t ChangedMode;    // the display mode was changed when this surface was made
  int32_t ScreenWidth, ScreenHeight, ScreenBits;  // the display at creation

  int32_t UnlocksSincePresent;  // more than one: upload everything on the next present
  int32_t UploadAll;
} BlitSurface;

BlitSurface* BlitOpen(SDL_Window* window, int32_t width, int32_t height, uint32_t flags);
void BlitClose(BlitSurface* surface);
int32_t BlitSetDestSize(BlitSurface* surface, int32_t width, int32_t height);
void BlitMove(BlitSurface* surface, int32_t x, int32_t y);
void BlitClampPosition(BlitSurface* surface, int32_t* x, int32_t* y);
int32_t BlitLock(BlitSurface* surface);
void BlitUnlock(BlitSurface* surface);
int32_t BlitPresent(BlitSurface* surface, const BlitRect* rects, int32_t count);
void BlitClear(BlitSurface* surface);
const char* BlitStyleName(const BlitSurface* surface);
const char* BlitGetError(void);

// The destination format (0..15) for an SDL pixel format, or -1.
int32_t BlitSurfaceFormat(uint32_t sdl_pixel_format);

// The display mode the next BlitOpen with BLIT_REQ_CHANGE_MODE switches to. depth_code: 8, 16,
// 24 or 32 for that depth only, 1 for 16, 32, 24; 2 for 32, 24, 16; 3 for 32, 24.
void BlitRequestDisplayMode(int32_t width, int32_t height, int32_t depth_code);

}  // extern "C"
