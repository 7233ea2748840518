// A small picture kept on top of a window's content (the player's statistics line), drawn
// with every present whichever way the window is shown.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/video_sdl.h"

namespace veld::platform {

namespace {

// Keeps one small image per window, stored in the window's SDL data under this key, and draws it
// over the content. WindowSetPicture copies the caller's pixels and marks the texture and the
// window surface stale; WindowDrawPicture then goes through a texture when it is given a renderer,
// or blits into the window surface when it is not. The texture belongs to the window's renderer,
// so PictureDropTexture has to run before that renderer is destroyed.
const char kPictureKey[] = "veld.picture";

struct Picture {
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, w x h
  SDL_Texture* texture = nullptr;
  bool texture_current = false;
  bool surface_current = false;  // already drawn into the window surface
};

Picture* Find(SDL_Window* window) {
  return window ? static_cast<Picture*>(SDL_GetWindowData(window, kPictureKey)) : nullptr;
}

}  // namespace

void WindowSetPicture(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint32_t* xrgb, int32_t pitch) {
  if (!window) return;
  // The pitch counts bytes, so a row needs at least width * 4 of them. Null pixels or a size out
  // of range take the old picture away instead of leaving it on show.
  if (!xrgb || width <= 0 || height <= 0 || width > 16384 || height > 16384 || pitch < width * 4) {
    WindowRemovePicture(window);
    return;
  }
  Picture* p = Find(window);
  if (!p) {
    p = new Picture;
    SDL_SetWindowData(window, kPictureKey, p);
  }
  // A texture's size is fixed when it is created, so a new size drops it; a mere move keeps it.
  if (p->w != width || p->h != height) {
    PictureDropTexture(window);
    p->w = width;
    p->h = height;
    p->pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  p->x = x;
  p->y = y;
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(&p->pixels[static_cast<size_t>(row) * width],
                reinterpret_cast<const uint8_t*>(xrgb) + int64_t{row} * pitch, static_cast<size_t>(width) * 4);
  }
  p->texture_current = false;
  p->surface_current = false;
}

void WindowRemovePicture(SDL_Window* window) {
  Picture* p = Find(window);
  if (!p) return;
  PictureDropTexture(window);
  SDL_SetWindowData(window, kPictureKey, nullptr);
  delete p;
}

void PictureDropTexture(SDL_Window* window) {
  Picture* p = Find(window);
  if (!p || !p->texture) return;
  SDL_DestroyTexture(p->texture);
  p->texture = nullptr;
  p->texture_current = false;
}

bool WindowDrawPicture(SDL_Window* window, SDL_Renderer* renderer, bool force) {
  Picture* p = Find(window);
  if (!p) return true;
  SDL_Rect r{p->x, p->y, p->w, p->h};
  if (renderer) {
    if (!p->texture) {
      p->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, p->w, p->h);
      if (!p->texture) return false;
      SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_NONE);
    }
    if (!p->texture_current) {
      if (SDL_UpdateTexture(p->texture, nullptr, p->pixels.data(), p->w * 4) != 0) return false;
      p->texture_current = true;
    }
    return SDL_RenderCopy(renderer, p->texture, nullptr, &r) == 0;
  }
  // The window surface keeps what was drawn on it, so an unchanged picture is blitted again only
  // with force.
  if (p->surface_current && !force) return true;
  SDL_Surface* ws = WindowSurfaceGet(window);
  if (!ws) return false;
  // This surface borrows p->pixels, and freeing it leaves them alone.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(p->pixels.data(), p->w, p->h, 32, p->w * 4,
                                                        SDL_PIXELFORMAT_RGB888);
  if (!src) return false;
  bool ok = SDL_BlitSurface(src, nullptr, ws, &r) == 0;
  SDL_FreeSurface(src);
  // SDL_BlitSurface clips r to the surface.
  ok = ok && (r.w <= 0 || r.h <= 0 || WindowSurfaceUpdate(window, &r, 1));
  // A picture wholly outside the window clips to nothing, skips the update and still counts as
  // drawn. After a failure the flag stays false and the next call tries again.
  p->surface_current = ok;
  return ok;
}

void WindowFillBlack(SDL_Window* window) {
  if (!window) return;
  if (SDL_Renderer* r = SDL_GetRenderer(window)) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    return;
  }
  SDL_Surface* ws = SDL_GetWindowSurface(window);
  if (!ws) return;
  SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
  // The fill has just covered the picture, so the next draw must not skip it.
  if (Picture* p = Find(window)) p->surface_current = false;
  WindowSurfaceUpdate(window, nullptr, 0);
}

}  // namespace veld::platform
