// Sound-track extraction: each frame's packet of one track decoded into plain 8- or 16-bit
// samples in the caller's buffer, independently of sound playback.
#include <cstring>

#include "veld/audio/audio_decoder.h"
#include "veld/format/frame_payload.h"
#include "veld/format/veld_heap.h"
#include "veld/seek/veld_seek.h"

namespace {

enum : uint32_t {
  kDescDct = 0x10000000u,
  kDescStereo = 0x20000000u,
  kDesc16Bit = 0x40000000u,
  kDescFft = 0x80000000u,
};

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The most 16-bit bytes one packet of the track may yield: its table size rounded up to 4.
uint32_t LargestDecodedBytes(const VeldMovie* m, uint32_t track) {
  const uint64_t rounded = (uint64_t{m->TrackBufferSizes[track]} + 3) & ~uint64_t{3};
  return rounded > 0xFFFFFFFCu ? 0xFFFFFFFCu : uint32_t(rounded);
}

// Writes the high byte of each sample plus 128, so that silence is 128.
void To8Bit(const int16_t* pcm, uint32_t samples, uint8_t* dst) {
  for (uint32_t i = 0; i < samples; ++i) dst[i] = uint8_t((uint16_t(pcm[i]) >> 8) + 128u);
}

}  // namespace

extern "C" VeldSoundTrackReader* VeldSoundTrackOpen(VeldMovie* m, uint32_t track) {
  if (!m || track >= m->TrackCount || !m->TrackDescs || !m->TrackBufferSizes) return nullptr;
  const uint32_t desc = m->TrackDescs[track];
  if (!(desc & (kDescFft | kDescDct))) return nullptr;
  const uint32_t rate = desc & 0xFFFFu;
  const uint32_t channels = (desc & kDescStereo) ? 2 : 1;
  VeldAudioDecoder* decoder = CreateAudioDecoder(rate, channels, (desc & kDescDct) && !(desc & kDescFft) ? 1 : 0);
  if (!decoder) return nullptr;
  auto* r = static_cast<VeldSoundTrackReader*>(VeldHeapAlloc(sizeof(VeldSoundTrackReader), 1));
  if (!r) {
    FreeAudioDecoder(decoder);
    return nullptr;
  }
  m->MemoryUsed += uint32_t(sizeof(VeldSoundTrackReader));
  r->SampleRate = rate;
  r->Bits = (desc & kDesc16Bit) ? 16 : 8;
  r->Channels = channels;
  r->LargestPacketOutput = LargestDecodedBytes(m, track) / (r->Bits == 16 ? 1 : 2);
  r->Movie = m;
  r->Decoder = decoder;
  r->TrackIndex = track;
  return r;
}

extern "C" uint32_t VeldSoundTrackDecode(VeldSoundTrackReader* r, void* dst) {
  if (!r || !dst || !r->Movie || !r->Decoder) return 0;
  const VeldMovie* m = r->Movie;
  if (m->CurrentFrame < 1 || !m->FrameData) return 0;
  VeldSoundPacket packet{};
  if (!VeldMovieSoundPacket(m, r->TrackIndex, &packet) || packet.Length < 4) return 0;
  // The count is trusted only up to what the caller's buffer was sized for, in whole samples.
  uint32_t due = Le32(packet.Data);
  const uint32_t limit = LargestDecodedBytes(m, r->TrackIndex);
  if (due > limit) due = limit;
  due &= ~1u;
  const uint8_t* p = packet.Data + 4;
  const uint8_t* end = packet.Data + packet.Length;
  auto* out = static_cast<uint8_t*>(dst);
  uint32_t written = 0;
  while (due > 0) {
    uint32_t deliver = 0;
    const uint8_t* next = nullptr;
    const int16_t* pcm = DecodeAudioBlock(r->Decoder, p, end, &deliver, &next);
    if (!pcm || deliver == 0) break;
    const uint32_t used = (deliver < due ? deliver : due) & ~1u;
    if (used == 0) break;
    if (r->Bits == 16) {
      std::memcpy(out + written, pcm, used);
      written += used;
    } else {
      To8Bit(pcm, used / 2, out + written);
      written += used / 2;
    }
    due -= used;
    // Past the packet's end every block reads as silence; the address stays at the end.
    p = next && next < end ? next : end;
  }
  return written;
}

extern "C" void VeldSoundTrackClose(VeldSoundTrackReader* r) {
  if (!r) return;
  FreeAudioDecoder(r->Decoder);
  VeldHeapFree(r);
}

namespace veld::seek {

void SoundTrackDeliver16(VeldSoundTrackReader* r) {
  if (!r || r->Bits == 16) return;
  r->Bits = 16;
  r->LargestPacketOutput = LargestDecodedBytes(r->Movie, r->TrackIndex);
}

}  // namespace veld::seek
