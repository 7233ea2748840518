// Moving decoded sound between a track's ring and its device (internal to the library).
#pragma once
#include <cstdint>

#include "veld/format/sound_track.h"
#include "veld/sound/track_set.h"

namespace veld::sound {

// Sends ring data to the track's device while it accepts more. Only whole device transfers
// go out, unless `final_stretch` (the movie is in its last three quarters of a second), when
// every remaining byte is sent.
void FeedTrack(VeldSoundTrack* track, bool final_stretch);

// Feeds every track of the set whose device is open (FeedTrack; the final stretch once
// `current_frame` is past the track's last synchronised frame). Skips at once when another
// thread holds the set's client (that thread is feeding).
void FeedTracks(const TrackSet& tracks, int32_t current_frame);

// Clears every track's underrun flag (set by its driver); true when one counts: it ran dry
// after the movie's first frame and before its last three quarters of a second.
bool TakeUnderruns(const TrackSet& tracks, int32_t current_frame);

// Tops the ring up with silence to the track's prebuffer amount; returns the length of the
// silence in milliseconds.
uint32_t PrefillSilence(VeldSoundTrack* track);

// Empties the ring: positions back to the start, fill 0.
void EmptyRing(VeldSoundTrack* track);

// Appends decoded bytes at the write position, wrapping at the ring end. When the ring lacks
// room the oldest bytes are dropped (the read position moves past them) so that the newest
// always fit. Call with the movie's sound client held.
void RingAppend(VeldSoundTrack* track, const uint8_t* data, uint32_t bytes);

uint32_t RingFill(const VeldSoundTrack* track);

}  // namespace veld::sound
