/*
 * Turns a packet into PCM by decoding block after block, each starting where the previous one
 * stopped, until the byte count in the packet's first word is met.
 */
#include "veld/audio/audio_packet.h"

#include <algorithm>

namespace audio {

uint32_t DecodeAudioPacket(VeldAudioDecoder* decoder, const uint8_t* packet, uint32_t length, uint32_t maxBytes,
                           std::vector<int16_t>& out) {
  if (!decoder || !packet || length < 4) return 0;
  uint32_t owed = packet[0] | (packet[1] << 8) | (packet[2] << 16) | (uint32_t{packet[3]} << 24);
  // Whole 16-bit samples only: an odd count of 4097 becomes 4096.
  owed = std::min(owed, maxBytes) & ~1u;
  const uint8_t* end = packet + length;
  const uint8_t* block = packet + 4;
  uint32_t done = 0;
  while (done < owed) {
    uint32_t deliver = 0;
    const uint8_t* next = nullptr;
    const int16_t* pcm = DecodeAudioBlock(decoder, block, end, &deliver, &next);
    // A block that delivers nothing would leave done unchanged, so stopping here keeps the loop
    // finite.
    if (!pcm || deliver == 0) break;
    const uint32_t take = std::min(deliver, owed - done);
    out.insert(out.end(), pcm, pcm + take / 2);
    done += take;
    // Past the end every block reads as silence; the address stays at the end.
    block = reinterpret_cast<uintptr_t>(next) < reinterpret_cast<uintptr_t>(end) ? next : end;
  }
  return done;
}

}  // namespace audio
