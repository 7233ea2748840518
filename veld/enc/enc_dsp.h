// The encoder's block kernels (sums of absolute and squared differences), with a plain
// version and SIMD versions picked once from the processor's features.
#pragma once
#include <cstdint>

struct EncDsp {
  // Sum of absolute differences between 64 contiguous samples and the 8x8 block at ref.
  uint32_t (*sad8x8)(const uint8_t* block, const uint8_t* ref, int32_t pitch);
  // Sum of squared differences between two blocks of 64 contiguous samples.
  uint32_t (*ssd8x8)(const uint8_t* a, const uint8_t* b);
  // Sum of squared differences between 64 contiguous samples and the 8x8 block at ref.
  uint32_t (*ssd8x8Pitch)(const uint8_t* block, const uint8_t* ref, int32_t pitch);
};

// The kernels for the features now in use (chosen on first use; see VeldControlPlatformFeatures).
const EncDsp& EncGetDsp();
// The kernels for a given feature word (0: plain), for tests and benchmarks.
EncDsp EncDspFor(uint32_t features);

namespace enc_dsp {
uint32_t Sad8x8C(const uint8_t* block, const uint8_t* ref, int32_t pitch);
uint32_t Ssd8x8C(const uint8_t* a, const uint8_t* b);
uint32_t Ssd8x8PitchC(const uint8_t* block, const uint8_t* ref, int32_t pitch);
uint32_t Sad8x8Sse2(const uint8_t* block, const uint8_t* ref, int32_t pitch);
uint32_t Ssd8x8Sse2(const uint8_t* a, const uint8_t* b);
uint32_t Ssd8x8PitchSse2(const uint8_t* block, const uint8_t* ref, int32_t pitch);
}  // namespace enc_dsp
