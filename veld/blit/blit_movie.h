// Blit surfaces sized and presented from an open movie.
#pragma once
#include <cstdint>

#include "veld/blit/blit.h"
#include "veld/format/veld_movie.h"

extern "C" {

// A surface for the movie's output size (after display-option doubling).
BlitSurface* BlitOpenMovie(SDL_Window* window, const VeldMovie* movie, uint32_t flags);

// Presents the first `count` of the movie's dirty rectangles (the count VeldChangedRects
// returned; 0 or less: the whole movie).
int32_t BlitPresentMovie(BlitSurface* surface, const VeldMovie* movie, int32_t count);

}
