/*
 * Turns coefficients or residues into 8x8 samples and writes them to a plane, alone or added to a
 * source block. The inverse transform is a DSP kernel whose output goes to a packed 64-byte block,
 * so pitch matters only in the copy or add that follows.
 */
#include "veld/video/transform.h"

#include <cstring>

#include "veld/dsp/dsp.h"
#include "veld/video/scan_tables.h"

namespace veld::video {

void TransformBlock(const int16_t coef[64], const uint32_t* table, uint8_t out[64]) {
  veld::dsp::DspGet().itx8x8(coef, table, out);
}

void TransformIntraPut(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch) {
  uint8_t out[64];
  TransformBlock(coef, table, out);
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * pitch, out + r * 8, 8);
}

void PutDoubled(const uint8_t s[64], uint8_t* dst, int32_t pitch, int32_t w, int32_t h) {
  // The kernel takes no size and fills all 16x16 samples, so clipped blocks must use the loop
  // below, where each source sample covers up to 2x2 outputs.
  if (w >= 16 && h >= 16) {
    veld::dsp::DspGet().put_doubled16x16(s, dst, pitch);
    return;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[y * pitch + x] = s[(y >> 1) * 8 + (x >> 1)];
}

void TransformInterAdd(const int16_t coef[64], const uint32_t* table, uint8_t* dst, int32_t pitch,
                       const uint8_t* src, int32_t src_pitch) {
  uint8_t out[64];
  TransformBlock(coef, table, out);
  uint8_t s[64];  // read the whole source first: it may overlap the destination
  for (int r = 0; r < 8; ++r) std::memcpy(s + r * 8, src + r * src_pitch, 8);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      dst[r * pitch + k] = static_cast<uint8_t>(s[r * 8 + k] + out[r * 8 + k]);
}

void TransformResidueAdd(const int32_t residue[64], uint8_t* dst, const uint8_t* src, int32_t pitch) {
  uint8_t add[64];
  // The scan must reach every position, as add starts uninitialised. Negative residues work by
  // wrapping: -1 becomes 255, and 5 + 255 is stored as 4.
  for (int k = 0; k < 64; ++k) add[kCoefScan[k]] = static_cast<uint8_t>(residue[k]);
  uint8_t s[64];
  for (int r = 0; r < 8; ++r) std::memcpy(s + r * 8, src + r * pitch, 8);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      dst[r * pitch + k] = static_cast<uint8_t>(s[r * 8 + k] + add[r * 8 + k]);
}

}  // namespace veld::video
