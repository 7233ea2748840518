// The library's block kernels. Each kernel has a plain version (NAME.cpp) and, where it
// pays, SSE2 and AVX2 versions (NAME_sse2.cpp, NAME_avx2.cpp) that give exactly the
// same results; DspInit fills the table with the plain functions and then overrides
// them by processor feature.
#pragma once
#include <cstdint>

namespace veld::dsp {

struct DspFunctions {
  // Dequantises (coef x table >> 11) and inverse-transforms an 8x8 block of coefficients
  // (row-major) into 64 samples, row-major, in wrapping 32-bit arithmetic.
  void (*itx8x8)(const int16_t coef[64], const uint32_t table[64], uint8_t out[64]);
  // The same transform added to the 8x8 block at src (modulo 256) and written to the 8x8
  // block at dst, both with `pitch`; src is read whole first, as it may overlap dst.
  void (*itx8x8_add)(const int16_t coef[64], const uint32_t table[64], uint8_t* dst, const uint8_t* src,
                    int32_t pitch);
  // dst = src + v (modulo 256) on an 8x8 block; src is read whole first.
  void (*add_const8x8)(uint8_t* dst, const uint8_t* src, int32_t pitch, uint8_t v);
  // 64 contiguous samples (8x8, row-major), each doubled across and down, into the
  // 16x16 block at dst.
  void (*put_doubled16x16)(const uint8_t s[64], uint8_t* dst, int32_t pitch);
  // Sum of absolute differences between 64 contiguous samples and the 8x8 block at ref.
  uint32_t (*sad8x8)(const uint8_t* block, const uint8_t* ref, int32_t pitch);
  // Sum of squared differences between two blocks of 64 contiguous samples.
  uint32_t (*ssd8x8)(const uint8_t* a, const uint8_t* b);
  // Sum of squared differences between 64 contiguous samples and the 8x8 block at ref.
  uint32_t (*ssd8x8_pitch)(const uint8_t* block, const uint8_t* ref, int32_t pitch);
};

// Fills `dsp` for a feature word (VELD_CPU_*; 0: the plain functions only).
void DspInit(DspFunctions* dsp, uint32_t features);

// The kernels for the features now in use (chosen on first use; see VeldControlPlatformFeatures).
const DspFunctions& DspGet();

// Per-kernel initialisers called by DspInit.
void DspInitItx(DspFunctions* dsp);
void DspInitItxSse2(DspFunctions* dsp);
void DspInitItxAvx2(DspFunctions* dsp);
void DspInitSad(DspFunctions* dsp);
void DspInitSadSse2(DspFunctions* dsp);
void DspInitPut(DspFunctions* dsp);
void DspInitPutSse2(DspFunctions* dsp);

}  // namespace veld::dsp
