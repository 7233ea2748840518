// Transform blocks: the integer inverse DCT and the intra, scaled intra, inter and
// residue puts. All arithmetic wraps at 32 bits and samples wrap modulo 256.
#pragma once
#include <cstdint>

// Inverse transform of 64 coefficients (natural order) dequantised with `table`; the
// 64 output samples are written row by row, each kept modulo 256.
void TransformBlock(const int16_t coef[64], const uint32_t* table, uint8_t out[64]);

// Writes the 8x8 result.
void TransformIntraPut(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch);

// Writes each result sample as a 2x2 square; only the top-left w x h samples of the
// 16x16 block are written (w, h at most 16), so a block at a plane edge stays inside.
void TransformScaledPut(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch,
                        int32_t w, int32_t h);

// dst = src + result, modulo 256.
void TransformInterAdd(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch,
                       const uint8_t* src, int32_t srcPitch);

// dst = src + residue, modulo 256; the residue is given by scan index.
void TransformResidueAdd(const int32_t residue[64], uint8_t* dst, const uint8_t* src, int32_t pitch);

// Writes an 8x8 block of samples doubled into a 16x16 area, clipped to w x h.
void PutDoubled(const uint8_t s[64], uint8_t* dst, int32_t pitch, int32_t w, int32_t h);
