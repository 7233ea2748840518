/*
 * Turns one sound packet into runs of PCM: the leading word sets how many bytes are owed, and
 * blocks are decoded until that count is met. The address each block ends at becomes the start of
 * the next. The decoder keeps the tail of the last block for its cross-fade, so a track's packets
 * must be decoded in order.
 */
#include "veld/audio/audio_packet.h"

#include <algorithm>

#include "util/endian.h"

namespace veld::audio {

uint32_t DecodeAudioPacket(VeldAudioDecoder* decoder, const uint8_t* packet, uint32_t length, uint32_t max_bytes,
                           PcmSink sink, void* context) {
  if (!decoder || !packet || length < 4) return 0;
  const uint32_t owed = std::min(veld::LoadLE32(packet), max_bytes) & ~1u;
  const uint8_t* end = packet + length;
  const uint8_t* block = packet + 4;
  uint32_t done = 0;
  while (done < owed) {
    uint32_t deliver = 0;
    const uint8_t* next = nullptr;
    const int16_t* pcm = DecodeAudioBlock(decoder, block, end, &deliver, &next);
    if (!pcm || deliver == 0) break;
    // The last block is cut to what is owed: with 5000 owed and 3840 per block, the runs are 3840
    // and 1160.
    const uint32_t take = std::min(deliver, owed - done) & ~1u;
    if (take == 0) break;
    sink(context, pcm, take);
    done += take;
    // Past the end every block reads as silence; the address stays at the end.
    block = reinterpret_cast<uintptr_t>(next) < reinterpret_cast<uintptr_t>(end) ? next : end;
  }
  return done;
}

uint32_t DecodeAudioPacket(VeldAudioDecoder* decoder, const uint8_t* packet, uint32_t length, uint32_t max_bytes,
                           std::vector<int16_t>& out) {
  auto append = [](void* context, const int16_t* pcm, uint32_t bytes) {
    auto* samples = static_cast<std::vector<int16_t>*>(context);
    samples->insert(samples->end(), pcm, pcm + bytes / 2);
  };
  return DecodeAudioPacket(decoder, packet, length, max_bytes, append, &out);
}

}  // namespace veld::audio
