// Decoding a frame's sound packets into the playing tracks' rings.
#pragma once
#include <cstdint>

#include "veld/sound/track_set.h"

namespace veld::sound {

// Decodes the packet of every playing track in `frame` (the packets of `track_count` file
// tracks, then the video) into the track's ring, with the set's client held while the rings
// change. A damaged frame layout ends the walk.
void DecodeFrameSound(const TrackSet& tracks, const uint8_t* frame, uint32_t frame_bytes, uint32_t track_count);

}  // namespace veld::sound
