// Decoding the current frame's sound packets into the playing tracks' rings.
#pragma once
#include "veld/format/veld_movie.h"

namespace veld::sound {

// Decodes the current frame's packet of every playing track into its ring, with the
// movie's sound client held while the rings change. A damaged frame layout ends the walk.
void DecodeFrameSound(VeldMovie* movie);

}  // namespace veld::sound
