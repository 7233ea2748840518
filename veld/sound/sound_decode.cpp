#include "veld/sound/sound_decode.h"

#include "veld/audio/audio_packet.h"
#include "veld/format/frame_payload.h"
#include "veld/sound/client_lock.h"
#include "veld/sound/sound_feed.h"

namespace veld::sound {
namespace {

// Position in the play list of file track `index`, or -1 when it is not played.
int32_t PlayingSlot(const TrackSet& set, uint32_t index) {
  for (uint32_t i = 0; i < set.count; ++i)
    if (uint32_t(set.play_list[i]) == index) return int32_t(i);
  return -1;
}

void AppendToRing(void* track, const int16_t* pcm, uint32_t bytes) {
  RingAppend(static_cast<VeldSoundTrack*>(track), reinterpret_cast<const uint8_t*>(pcm), bytes);
}

}  // namespace

void DecodeFrameSound(const TrackSet& set, const uint8_t* frame, uint32_t frame_bytes, uint32_t track_count) {
  bool locked = false;
  for (uint32_t i = 0; i < track_count; ++i) {
    const int32_t slot = PlayingSlot(set, i);
    if (slot < 0) continue;
    VeldSoundPacket packet{};
    if (!VeldFrameSoundPacket(frame, frame_bytes, track_count, i, &packet)) break;  // damaged layout: no more packets
    if (packet.Length == 0) continue;
    VeldSoundTrack* t = &set.tracks[slot];
    if (!t->Decoder) continue;
    if (!locked) {
      LockClient(set.client);
      locked = true;
    }
    // One packet yields at most the ring's size (the table's buffer size rounded up to 256).
    veld::audio::DecodeAudioPacket(t->Decoder, packet.Data, packet.Length, t->RingSize, AppendToRing, t);
  }
  if (locked) UnlockClient(set.client);
}

}  // namespace veld::sound
