// Windows, display modes, renderers, streaming textures and window surfaces over SDL.
//
// A window is shown either through its window surface (pixels written straight into the
// window's own framebuffer) or through a renderer; the two are never used on one window at
// the same time. Renderers are shared per window and counted.
#pragma once
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace veld::platform {

// The SDL video subsystem, counted. The first acquire also asks for window surfaces that
// live in plain memory, so that a window can switch between its surface and a renderer.
// Video stays started without users until VideoShutdown (which does nothing while any
// remain): some display drivers cannot be started twice in one process.
bool VideoAcquire();
void VideoRelease();
void VideoShutdown();

// --- displays -------------------------------------------------------------------------

struct DisplayInfo {
  int32_t Width, Height;
  int32_t Bits;     // 8, 16, 24 or 32 (bytes per pixel x 8; 15-bit layouts count as 16)
  uint32_t Format;  // SDL pixel format of the display
};

// The display showing the window (the first display when window is null).
bool DisplayGetInfo(SDL_Window* window, DisplayInfo* out);

// Bits per pixel as a display reports them: bytes per pixel x 8, or 0 for unknown layouts.
int32_t DisplayFormatBits(uint32_t sdl_format);

// Makes the window full screen in a display mode of width x height at `bits` per pixel
// (0: any depth). Returns the depth the display now has, or 0 when no such mode was set.
int32_t DisplaySetMode(SDL_Window* window, int32_t width, int32_t height, int32_t bits);

// Leaves full screen and gives the display its desktop mode back.
void DisplayRestoreMode(SDL_Window* window);

// --- windows ---------------------------------------------------------------------------

enum : uint32_t {
  WINDOW_HIDDEN = 1u << 0,
  WINDOW_BORDERLESS = 1u << 1,
  WINDOW_TOPMOST = 1u << 2,
};

// A window with a client area of width x height at (x, y) (x or y < 0: centred).
SDL_Window* WindowCreate(const char* title, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t flags);
// Runs the window's destroy hooks (newest first), then frees its picture, renderer and
// window. Windows drawn on by blit surfaces must go through here, not SDL_DestroyWindow.
void WindowDestroy(SDL_Window* window);

// Called while the window still exists, so that what is drawn on it can let go in time.
using WindowHook = void (*)(SDL_Window* window, void* context);
void WindowAddDestroyHook(SDL_Window* window, WindowHook hook, void* context);
void WindowRemoveDestroyHook(SDL_Window* window, WindowHook hook, void* context);

struct WindowGeometry {
  int32_t ClientX, ClientY;  // the client area's top-left corner on the screen
  int32_t ClientWidth, ClientHeight;
  int32_t BorderLeft, BorderTop, BorderRight, BorderBottom;  // 0 where the system has none
  bool Visible;
};
void WindowGetGeometry(SDL_Window* window, WindowGeometry* out);

// Places the client area at (x, y) on the screen with the given size.
void WindowSetClientRect(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height);
void WindowShow(SDL_Window* window, bool show);

// --- window surface ---------------------------------------------------------------------

// The window's own framebuffer, or null (also while a renderer of ours is in use on the
// window). The pointer changes when the window changes size.
SDL_Surface* WindowSurfaceGet(SDL_Window* window);
bool WindowSurfaceUpdate(SDL_Window* window, const SDL_Rect* rects, int32_t count);

// --- a picture on top ------------------------------------------------------------------

// Keeps a copy of width x height pixels (0xRRGGBB, `pitch` bytes a row) to be shown at (x, y)
// of the client area on top of everything else, until replaced or removed.
void WindowSetPicture(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint32_t* xrgb, int32_t pitch);
void WindowRemovePicture(SDL_Window* window);
// Draws the picture: into the renderer's frame (before it is presented), or without a
// renderer into the window surface and onto the screen (only when it changed, or `force`).
bool WindowDrawPicture(SDL_Window* window, SDL_Renderer* renderer, bool force);
// Frees the picture's texture (before its renderer goes away).
void PictureDropTexture(SDL_Window* window);

// Paints the whole client area black (with a renderer: its next frame starts black).
void WindowFillBlack(SDL_Window* window);

// --- renderers and textures -------------------------------------------------------------

// The window's renderer, created on first use (accelerated when possible, else software).
SDL_Renderer* RendererAcquire(SDL_Window* window);
void RendererRelease(SDL_Window* window);
int32_t RendererUsers(SDL_Window* window);

// Whether the renderer handles this pixel format itself (no conversion on upload).
bool RendererHasNativeFormat(SDL_Renderer* renderer, uint32_t sdl_format);

// A streaming texture drawn without blending.
SDL_Texture* TextureCreateStreaming(SDL_Renderer* renderer, uint32_t sdl_format, int32_t width,
                                    int32_t height);

}  // namespace veld::platform
