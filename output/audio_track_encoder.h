// Whole sound tracks into per-frame packets: a 32-bit count of decoded bytes, then blocks.
#pragma once
#include <cstdint>
#include <vector>

#include "output/wave_file.h"

namespace output {

struct EncodedAudioTrack {
  uint32_t descriptor = 0;         // rate, channel, 16-bit and variant bits of the track table
  uint32_t largestPacketBytes = 0; // the most decoded bytes any packet yields
  std::vector<std::vector<uint8_t>> packets;
};

// Track descriptor word for a rate, channel count and variant.
uint32_t AudioTrackDescriptor(uint32_t sampleRate, uint32_t channels, bool dct);

// Encodes `sound` at `level` into one packet per frame of `framesPerSecondNum / Den` frames a
// second; the packets' decoded sound keeps pace with the frames. Returns false when the
// encoder cannot be created.
bool EncodeAudioTrack(const WaveSound& sound, uint32_t level, bool dct, uint32_t framesPerSecondNum,
                      uint32_t framesPerSecondDen, EncodedAudioTrack& track);

}  // namespace output
