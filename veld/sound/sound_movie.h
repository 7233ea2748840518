// Sound output of a whole movie: its playing tracks as a track set, and feeding them
// (internal to the library).
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"
#include "veld/sound/sound_drivers.h"
#include "veld/sound/track_set.h"

namespace veld::sound {

// The movie's playing tracks and its sound client.
inline TrackSet PlayingTracksOf(VeldMovie* movie) {
  return TrackSet{movie->Tracks, movie->PlayList, movie->PlayingCount, &movie->SoundClient};
}

// The length of the movie's sound for the drivers' start thresholds (none for a null movie).
inline SoundLength SoundLengthOf(const VeldMovie* movie) {
  return movie ? SoundLength{movie->FrameCount, movie->RateNum, movie->RateDen} : SoundLength{};
}

// The bytes of the movie's whole sound in an output format, for a driver's track open.
inline uint32_t WholeMovieSoundBytes(const VeldMovie* movie, uint32_t rate, uint32_t bits, uint32_t channels) {
  return WholeSoundBytes(SoundLengthOf(movie), OutputBytesPerSecond(rate, bits, channels));
}

// Moves ring data to every playing track's device. Skips at once when another thread holds
// the movie's sound client (that thread is feeding).
void FeedMovie(VeldMovie* movie);

}  // namespace veld::sound
