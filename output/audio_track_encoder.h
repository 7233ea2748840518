// Whole sound tracks into per-frame packets: a 32-bit count of decoded bytes, then blocks.
#pragma once
#include <cstdint>
#include <vector>

#include "output/wave_file.h"

namespace veld::output {

struct EncodedAudioTrack {
  uint32_t descriptor = 0;         // rate, channel, 16-bit and variant bits of the track table
  uint32_t largestPacketBytes = 0; // the most decoded bytes any packet yields
  std::vector<std::vector<uint8_t>> packets;
};

// How far the sound runs ahead of the pictures by default: the player starts its sound
// device only once about half a second is queued, so the first frame brings that much and
// more, and the sound starts together with the first picture.
constexpr uint32_t kSoundLeadMs = 750;

// Track descriptor word for a rate, channel count and variant.
uint32_t AudioTrackDescriptor(uint32_t sampleRate, uint32_t channels, bool dct);

// Decoded sound due by the end of frame `frame` (1-based) of a movie at `fpsNum / fpsDen`
// frames a second with the sound `leadMs` ahead, in whole sample frames (rounded to the
// nearest).
uint64_t SoundSamplesDue(uint64_t frame, uint32_t sampleRate, uint32_t fpsNum, uint32_t fpsDen, uint32_t leadMs);

// Encodes `sound` at `level` into one packet per frame of `framesPerSecondNum / Den` frames a
// second. Each packet brings the sound due by the end of its frame plus `leadMs` (to within
// a block), so the first packet yields the lead plus one frame's share and later ones about
// one frame's share each; once all of the sound is out, the packets are empty up to the
// frame where the sound ends, so a movie made of the packets alone is as long as its sound.
// Returns false when the encoder cannot be created.
bool EncodeAudioTrack(const WaveSound& sound, uint32_t level, bool dct, uint32_t framesPerSecondNum,
                      uint32_t framesPerSecondDen, EncodedAudioTrack& track, uint32_t leadMs = kSoundLeadMs);

}  // namespace veld::output
