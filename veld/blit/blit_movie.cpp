// Blit surfaces sized and presented from an open movie.
#include "veld/blit/blit_movie.h"

// Opens a surface at a movie's output size and hands the movie's dirty rectangles to BlitPresent,
// copying them field by field into BlitRect values.
static_assert(sizeof(BlitRect) == sizeof(int32_t[4]), "a dirty rectangle is four 32-bit values");

extern "C" BlitSurface* BlitOpenMovie(SDL_Window* window, const VeldMovie* movie, uint32_t flags) {
  if (!movie) return BlitOpen(window, 0, 0, flags);  // fails with the layer's error text
  return BlitOpen(window, movie->OutWidth, movie->OutHeight, flags);
}

extern "C" int32_t BlitPresentMovie(BlitSurface* surface, const VeldMovie* movie, int32_t count) {
  if (!movie || count <= 0) return BlitPresent(surface, nullptr, 0);
  // The local array holds VELD_DIRTY_RECTS entries, so a larger count must be cut before the loop.
  if (count > VELD_DIRTY_RECTS) count = VELD_DIRTY_RECTS;
  BlitRect rects[VELD_DIRTY_RECTS];
  for (int32_t i = 0; i < count; ++i) {
    rects[i] = BlitRect{movie->DirtyRects[i][0], movie->DirtyRects[i][1], movie->DirtyRects[i][2],
                        movie->DirtyRects[i][3]};
  }
  return BlitPresent(surface, rects, count);
}
