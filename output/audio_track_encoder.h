// Whole sound tracks into per-frame packets: a 32-bit count of decoded bytes, then blocks.
#pragma once
#include <cstdint>
#include <vector>

#include "output/wave_file.h"

namespace veld::output {

struct EncodedAudioTrack {
  uint32_t descriptor = 0;            // rate, channel, 16-bit and variant bits of the track table
  uint32_t largest_packet_bytes = 0;  // the most decoded bytes any packet yields
  std::vector<std::vector<uint8_t>> packets;
};

// How far the sound runs ahead of the pictures by default: the player starts its sound
// device only once about half a second is queued, so the first frame brings that much and
// more, and the sound starts together with the first picture.
constexpr uint32_t kSoundLeadMs = 750;

// Track descriptor word for a rate, channel count and variant.
uint32_t AudioTrackDescriptor(uint32_t sample_rate, uint32_t channels, bool dct);

// Decoded sound due by the end of frame `frame` (1-based) of a movie at `fps_num / fps_den`
// frames a second with the sound `lead_ms` ahead, in whole sample frames (rounded to the
// nearest).
uint64_t SoundSamplesDue(uint64_t frame, uint32_t sample_rate, uint32_t fps_num, uint32_t fps_den, uint32_t lead_ms);

// Encodes `sound` at `level` into one packet per frame of `frames_per_second_num / Den` frames a
// second. Each packet brings the sound due by the end of its frame plus `lead_ms` (to within
// a block), so the first packet yields the lead plus one frame's share and later ones about
// one frame's share each; once all of the sound is out, the packets are empty up to the
// frame where the sound ends, so a movie made of the packets alone is as long as its sound.
// Returns false when the encoder cannot be created.
bool EncodeAudioTrack(const WaveSound& sound, uint32_t level, bool dct, uint32_t frames_per_second_num,
                      uint32_t frames_per_second_den, EncodedAudioTrack& track, uint32_t lead_ms = kSoundLeadMs);

}  // namespace veld::output
