// Decoding one frame's sound packet of a track: a 32-bit count of PCM bytes, then blocks.
#pragma once
#include <cstdint>
#include <vector>

#include "veld/audio/audio_decoder.h"

namespace audio {

// Appends the packet's PCM to `out`. The count is trusted up to `maxBytes` (the track's
// largest packet yield); blocks are read with the packet's end as their limit, so a damaged
// packet yields its count of (partly silent) sound without reading outside it. Returns the
// bytes appended.
uint32_t DecodeAudioPacket(VeldAudioDecoder* decoder, const uint8_t* packet, uint32_t length, uint32_t maxBytes,
                           std::vector<int16_t>& out);

}  // namespace audio
