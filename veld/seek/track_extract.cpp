// Sound-track extraction: each frame's packet of one track decoded into plain 8- or 16-bit
// samples in the caller's buffer, independently of sound playback.
#include <cstring>

#include "veld/audio/audio_packet.h"
#include "veld/format/frame_payload.h"
#include "veld/format/veld_file.h"
#include "veld/format/veld_heap.h"
#include "veld/seek/veld_seek.h"

namespace {

// The most 16-bit bytes one packet of the track may yield: its table size rounded up to 4.
uint32_t LargestDecodedBytes(uint32_t buffer_size) {
  const uint64_t rounded = (uint64_t{buffer_size} + 3) & ~uint64_t{3};
  return rounded > 0xFFFFFFFCu ? 0xFFFFFFFCu : uint32_t(rounded);
}

// Where the next decoded samples go in the caller's buffer, and in which size.
struct Output {
  uint8_t* at;
  bool eight_bit;
};

// Copies 16-bit samples, or writes the high byte of each plus 128 so that silence is 128.
void Deliver(void* context, const int16_t* pcm, uint32_t bytes) {
  auto* out = static_cast<Output*>(context);
  if (!out->eight_bit) {
    std::memcpy(out->at, pcm, bytes);
    out->at += bytes;
    return;
  }
  for (uint32_t i = 0; i < bytes / 2; ++i) *out->at++ = uint8_t((uint16_t(pcm[i]) >> 8) + 128u);
}

}  // namespace

extern "C" VeldSoundTrackReader* VeldSoundTrackOpen(VeldMovie* m, uint32_t track) {
  if (!m || track >= m->TrackCount || !m->TrackDescs || !m->TrackBufferSizes) return nullptr;
  const uint32_t desc = m->TrackDescs[track];
  if (!veld::TrackPlayable(desc)) return nullptr;
  const uint32_t rate = veld::TrackRate(desc);
  const uint32_t channels = veld::TrackChannels(desc);
  VeldAudioDecoder* decoder = CreateAudioDecoder(rate, channels, veld::TrackUsesDct(desc) ? 1 : 0);
  if (!decoder) return nullptr;
  auto* r = static_cast<VeldSoundTrackReader*>(VeldHeapAlloc(sizeof(VeldSoundTrackReader), 1));
  if (!r) {
    FreeAudioDecoder(decoder);
    return nullptr;
  }
  m->MemoryUsed += uint32_t(sizeof(VeldSoundTrackReader));
  r->SampleRate = rate;
  r->Bits = veld::TrackBits(desc);
  r->Channels = channels;
  r->LargestPacketOutput = LargestDecodedBytes(m->TrackBufferSizes[track]) / (r->Bits == 16 ? 1 : 2);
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
  // The count is trusted only up to what the caller's buffer was sized for.
  Output out{static_cast<uint8_t*>(dst), r->Bits != 16};
  const uint32_t decoded = veld::audio::DecodeAudioPacket(r->Decoder, packet.Data, packet.Length,
                                                    LargestDecodedBytes(m->TrackBufferSizes[r->TrackIndex]), Deliver, &out);
  return r->Bits == 16 ? decoded : decoded / 2;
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
  r->LargestPacketOutput = LargestDecodedBytes(r->Movie->TrackBufferSizes[r->TrackIndex]);
}

}  // namespace veld::seek
