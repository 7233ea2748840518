// The playing tracks of one movie, as decoding into the rings, feeding the devices and
// switching them see it: the track records, which file track each plays, and the client
// mutex that keeps the sound thread out while they change.
#pragma once
#include <cstdint>

#include "veld/format/sound_track.h"
#include "veld/io/service_thread.h"

namespace veld::sound {

struct TrackSet {
  VeldSoundTrack* tracks;     // `count` records in play order
  const int32_t* play_list;   // the file track index each record plays
  uint32_t count;
  VeldServiceClient* client;  // held while a ring or a device changes
};

}  // namespace veld::sound
