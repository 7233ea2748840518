// Sound output of a whole movie: its playing tracks as a track set, and feeding them
// (internal to the library).
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"
#include "veld/sound/track_set.h"

namespace veld::sound {

// The movie's playing tracks and its sound client.
inline TrackSet PlayingTracksOf(VeldMovie* movie) {
  return TrackSet{movie->Tracks, movie->PlayList, movie->PlayingCount, &movie->SoundClient};
}

// Moves ring data to every playing track's device. Skips at once when another thread holds
// the movie's sound client (that thread is feeding).
void FeedMovie(VeldMovie* movie);

}  // namespace veld::sound
