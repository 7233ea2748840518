// Sound output of a whole movie: feeding all its tracks (internal to the library).
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"

namespace veld::sound {

// Moves ring data to every playing track's device. Skips at once when another thread holds
// the movie's sound client (that thread is feeding).
void FeedMovie(VeldMovie* movie);

}  // namespace veld::sound
