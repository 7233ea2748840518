// Per-window renderers and streaming textures.
#include <SDL.h>

#include <cstdint>

#include "platform/video_sdl.h"

namespace veld::platform {

namespace {
// Shares one SDL renderer per window among several users and creates streaming textures for it.
// The number of users is kept in the window's data under this key. Each successful RendererAcquire
// needs one RendererRelease, and the last release destroys the renderer.
const char kUsersKey[] = "veld.renderer.users";

void SetUsers(SDL_Window* window, int32_t users) {
  // The count itself is stored as the pointer value: there is nothing to free, and a window
  // without an entry reads as 0.
  SDL_SetWindowData(window, kUsersKey, reinterpret_cast<void*>(static_cast<intptr_t>(users)));
}
}  // namespace

int32_t RendererUsers(SDL_Window* window) {
  if (!window) return 0;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(SDL_GetWindowData(window, kUsersKey)));
}

SDL_Renderer* RendererAcquire(SDL_Window* window) {
  if (!window) return nullptr;
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return nullptr;
  SetUsers(window, RendererUsers(window) + 1);
  return renderer;
}

void RendererRelease(SDL_Window* window) {
  if (!window) return;
  int32_t users = RendererUsers(window);
  // A release without a matching acquire changes nothing.
  if (users <= 0) return;
  SetUsers(window, users - 1);
  // The last user gives the window back, so that its window surface may be used again.
  if (users == 1) {
    // Destroying the renderer also frees its textures, so the picture must let go of its own first
    // or it would keep a dangling pointer.
    PictureDropTexture(window);
    if (SDL_Renderer* r = SDL_GetRenderer(window)) SDL_DestroyRenderer(r);
  }
}

bool RendererHasNativeFormat(SDL_Renderer* renderer, uint32_t sdl_format) {
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return false;
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    if (info.texture_formats[i] == sdl_format) return true;
  }
  return false;
}

SDL_Texture* TextureCreateStreaming(SDL_Renderer* renderer, uint32_t sdl_format, int32_t width,
                                    int32_t height) {
  if (!renderer || width < 1 || height < 1) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(renderer, sdl_format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  return t;
}

}  // namespace veld::platform
