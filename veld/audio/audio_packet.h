// Decoding one frame's sound packet of a track: a 32-bit count of PCM bytes, then blocks.
// Playback, track extraction and the tools all decode packets through this one loop.
#pragma once
#include <cstdint>
#include <vector>

#include "veld/audio/audio_decoder.h"

namespace veld::audio {

// Receives the packet's decoded sound in order, a run of whole 16-bit samples at a time.
using PcmSink = void (*)(void* context, const int16_t* pcm, uint32_t bytes);

// Decodes the packet's blocks and hands their sound to `sink`. The count is trusted up to
// `max_bytes` (what the caller's buffer holds for one packet) and taken in whole samples;
// blocks are read with the packet's end as their limit, so a damaged packet yields its count
// of (partly silent) sound without reading outside it. Returns the bytes delivered.
uint32_t DecodeAudioPacket(VeldAudioDecoder* decoder, const uint8_t* packet, uint32_t length, uint32_t max_bytes,
                           PcmSink sink, void* context);

// The same, appending the samples to `out`.
uint32_t DecodeAudioPacket(VeldAudioDecoder* decoder, const uint8_t* packet, uint32_t length, uint32_t max_bytes,
                           std::vector<int16_t>& out);

}  // namespace veld::audio
