// Constant tables and the block layout shared by the audio decoder and encoder.
#pragma once
#include <cstdint>

namespace veld::audio {

inline constexpr uint32_t kCriticalCount = 25;
inline constexpr uint32_t kQuantiserCount = 96;

// Band boundaries of the critical-band scale, in Hz.
extern const uint32_t kCriticalFrequencies[kCriticalCount];
// Run lengths in groups of 8 coefficients, indexed by a 4-bit field.
extern const uint32_t kRunLengths[16];
// Quantiser steps e^(0.15289... i), i = 0..95, as 32-bit floats.
const float* QuantiserTable();

// Everything about a block that follows from rate, channels and variant.
struct BlockLayout {
  bool dct;
  uint32_t channels;     // 1 or 2
  uint32_t base_length;  // L: 512, 1024 or 2048 samples per channel
  uint32_t length;       // N: transform length
  uint32_t transforms;   // transforms per block
  uint32_t half_rate;    // H
  uint32_t bands;        // B, 0..25
  uint32_t edges[kCriticalCount + 1];  // E[0..B] in coefficient pairs
  uint32_t block_samples;    // L x channels
  uint32_t overlap_samples;  // block_samples / 16
};

uint32_t AudioBaseLength(uint32_t sample_rate);
BlockLayout MakeBlockLayout(uint32_t sample_rate, uint32_t channels, bool dct);

}  // namespace veld::audio
