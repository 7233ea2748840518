#include "veld/sound/sound_decode.h"

#include "veld/audio/audio_packet.h"
#include "veld/format/frame_payload.h"
#include "veld/sound/client_lock.h"
#include "veld/sound/sound_feed.h"

namespace veld::sound {
namespace {

// Position in the play list of file track `index`, or -1 when it is not played.
int32_t PlayingSlot(const VeldMovie* m, uint32_t index) {
  for (uint32_t i = 0; i < m->PlayingCount; ++i)
    if (uint32_t(m->PlayList[i]) == index) return int32_t(i);
  return -1;
}

void AppendToRing(void* track, const int16_t* pcm, uint32_t bytes) {
  RingAppend(static_cast<VeldSoundTrack*>(track), reinterpret_cast<const uint8_t*>(pcm), bytes);
}

}  // namespace

void DecodeFrameSound(VeldMovie* m) {
  bool locked = false;
  for (uint32_t i = 0; i < m->TrackCount; ++i) {
    const int32_t slot = PlayingSlot(m, i);
    if (slot < 0) continue;
    VeldSoundPacket packet{};
    if (!VeldMovieSoundPacket(m, i, &packet)) break;  // damaged layout: no more packets
    if (packet.Length == 0) continue;
    VeldSoundTrack* t = &m->Tracks[slot];
    if (!t->Decoder) continue;
    if (!locked) {
      LockClient(&m->SoundClient);
      locked = true;
    }
    // One packet yields at most the ring's size (the table's buffer size rounded up to 256).
    veld::audio::DecodeAudioPacket(t->Decoder, packet.Data, packet.Length, t->RingSize, AppendToRing, t);
  }
  if (locked) UnlockClient(&m->SoundClient);
}

}  // namespace veld::sound
