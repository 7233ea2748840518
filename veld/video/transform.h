// Transform blocks: the integer inverse DCT (a kernel of veld/dsp) and the intra,
// inter, residue and doubled puts. All arithmetic wraps at 32 bits and samples wrap modulo 256.
#pragma once
#include <cstdint>

namespace veld::video {

// Inverse transform of 64 coefficients (natural order) dequantised with `table`; the
// 64 output samples are written row by row, each kept modulo 256.
void TransformBlock(const int16_t coef[64], const uint32_t* table, uint8_t out[64]);

// The sample value of every position of a block whose only coefficient is the DC: what
// TransformBlock gives for it, computed directly.
inline uint8_t TransformDcSample(int16_t dc, const uint32_t* table) {
  const uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(dc)) * table[0]) >> 11);
  return static_cast<uint8_t>((s + 127u) >> 8);
}

// Writes the 8x8 result.
void TransformIntraPut(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch);

// dst = src + result, modulo 256.
void TransformInterAdd(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch,
                       const uint8_t* src, int32_t src_pitch);

// dst = src + residue, modulo 256; the residue is given by scan index.
void TransformResidueAdd(const int32_t residue[64], uint8_t* dst, const uint8_t* src, int32_t pitch);

// Writes an 8x8 block of samples doubled into a 16x16 area; only the top-left w x h
// samples are written (w, h at most 16), so a block at a plane edge stays inside.
void PutDoubled(const uint8_t s[64], uint8_t* dst, int32_t pitch, int32_t w, int32_t h);

}  // namespace veld::video
