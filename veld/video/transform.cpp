/*
 * Turns 64 coefficients into 8x8 samples and writes them plainly, doubled, or added to a source
 * block. TransformBlock dequantises and transforms the columns into a 32-bit buffer, then
 * transforms the rows and reduces each result to a byte; TransformResidueAdd skips all that and
 * adds its residue directly. Intermediate values are unsigned because unsigned overflow wraps by
 * definition, and they turn signed only for the arithmetic right shift.
 */
#include "veld/video/transform.h"

#include <cstring>

#include "veld/video/scan_tables.h"

namespace {

// (x * k) >> 11 with a 32-bit product and an arithmetic shift.
inline uint32_t Mul(int32_t k, uint32_t x) {
  // Factors are scaled by 2048, so 2896 multiplies by about 1.414.
  return static_cast<uint32_t>(static_cast<int32_t>(x * static_cast<uint32_t>(k)) >> 11);
}

// The 8-point transform in wrapping 32-bit arithmetic.
inline void Idct8(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5,
                  uint32_t s6, uint32_t s7, uint32_t o[8]) {
  uint32_t a0 = s0 + s4, a1 = s0 - s4, a2 = s2 + s6, a3 = Mul(2896, s2 - s6);
  uint32_t a4 = s5 + s3, a5 = s5 - s3, a6 = s1 + s7, a7 = s1 - s7;
  uint32_t b0 = a4 + a6;
  uint32_t b1 = Mul(3784, a5 + a7);
  uint32_t b2 = Mul(-5352, a5) - b0 + b1;
  uint32_t b3 = Mul(2896, a6 - a4) - b2;
  uint32_t b4 = Mul(2217, a7) + b3 - b1;
  o[0] = a0 + a2 + b0;
  o[1] = a1 + a3 - a2 + b2;
  o[2] = a1 - a3 + a2 + b3;
  o[3] = a0 - a2 - b4;
  o[4] = a0 - a2 + b4;
  o[5] = a1 - a3 + a2 - b3;
  o[6] = a1 + a3 - a2 - b2;
  o[7] = a0 + a2 - b0;
}

// Low 8 bits of (o + 127) >> 8; identical for arithmetic and logical shifts.
inline uint8_t Sample(uint32_t o) { return static_cast<uint8_t>((o + 127u) >> 8); }

}  // namespace

void TransformBlock(const int16_t coef[64], const uint32_t* table, uint8_t out[64]) {
  uint32_t tmp[64];
  // Columns, dequantising on the way; a column whose rows 1 to 7 are zero is all s0
  // (the full transform gives the same).
  for (int c = 0; c < 8; ++c) {
    uint32_t s[8];
    uint32_t any = 0;
    for (int r = 0; r < 8; ++r) {
      int n = r * 8 + c;
      s[r] = static_cast<uint32_t>(
          static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(coef[n])) * table[n]) >> 11);
      // The test uses dequantised values, so a coefficient that the shift reduces to 0 still
      // allows the short path.
      if (r) any |= s[r];
    }
    if (!any) {
      for (int r = 0; r < 8; ++r) tmp[r * 8 + c] = s[0];
    } else {
      uint32_t o[8];
      Idct8(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], o);
      for (int r = 0; r < 8; ++r) tmp[r * 8 + c] = o[r];
    }
  }
  for (int r = 0; r < 8; ++r) {
    const uint32_t* s = tmp + r * 8;
    uint8_t* d = out + r * 8;
    if ((s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7]) == 0) {
      // With only a DC of 1000 and a multiplier of 65536, s[0] is 1000 x 65536 >> 11 = 32000, and
      // each sample is (32000 + 127) >> 8 = 125.
      std::memset(d, Sample(s[0]), 8);
      continue;
    }
    uint32_t o[8];
    Idct8(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], o);
    for (int k = 0; k < 8; ++k) d[k] = Sample(o[k]);
  }
}

void TransformIntraPut(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch) {
  uint8_t out[64];
  TransformBlock(coef, table, out);
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * pitch, out + r * 8, 8);
}

void PutDoubled(const uint8_t s[64], uint8_t* dst, int32_t pitch, int32_t w, int32_t h) {
  // An unclipped block is written as whole 16-byte rows, each stored twice.
  if (w >= 16 && h >= 16) {
    for (int r = 0; r < 8; ++r) {
      uint8_t row[16];
      for (int k = 0; k < 8; ++k) row[2 * k] = row[2 * k + 1] = s[r * 8 + k];
      std::memcpy(dst + (2 * r) * pitch, row, 16);
      std::memcpy(dst + (2 * r + 1) * pitch, row, 16);
    }
    return;
  }
  // Halving x and y picks the source sample, so a width of 8 uses only the left four source
  // columns.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[y * pitch + x] = s[(y >> 1) * 8 + (x >> 1)];
}

void TransformScaledPut(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch,
                        int32_t w, int32_t h) {
  uint8_t out[64];
  TransformBlock(coef, table, out);
  PutDoubled(out, dst, pitch, w, h);
}

void TransformInterAdd(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch,
                       const uint8_t* src, int32_t srcPitch) {
  uint8_t out[64];
  TransformBlock(coef, table, out);
  uint8_t s[64];  // read the whole source first: it may overlap the destination
  for (int r = 0; r < 8; ++r) std::memcpy(s + r * 8, src + r * srcPitch, 8);
  // A negative result works as its value modulo 256: -3 is held as 253, and 100 + 253 = 353 is
  // stored as 97.
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      dst[r * pitch + k] = static_cast<uint8_t>(s[r * 8 + k] + out[r * 8 + k]);
}

void TransformResidueAdd(const int32_t residue[64], uint8_t* dst, const uint8_t* src, int32_t pitch) {
  uint8_t add[64];
  // Moves the residue from scan order to row order. Keeping just the low byte is enough, since the
  // sum below wraps at 256 anyway.
  for (int k = 0; k < 64; ++k) add[kCoefScan[k]] = static_cast<uint8_t>(residue[k]);
  uint8_t s[64];
  for (int r = 0; r < 8; ++r) std::memcpy(s + r * 8, src + r * pitch, 8);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      dst[r * pitch + k] = static_cast<uint8_t>(s[r * 8 + k] + add[r * 8 + k]);
}
