// Plain block puts of the decoder.
#include <cstring>

#include "veld/dsp/dsp.h"

namespace veld::dsp {

namespace {

// The addition wraps modulo 256 with no clamping: 250 + 10 gives 4, and v = 255 lowers each sample
// by one.
void AddConst8x8C(uint8_t* dst, const uint8_t* src, int32_t pitch, uint8_t v) {
  // All 64 samples are read before the first write, so dst and src may overlap.
  uint8_t s[64];
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) s[r * 8 + k] = src[r * pitch + k];
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) dst[r * pitch + k] = static_cast<uint8_t>(s[r * 8 + k] + v);
}

void PutDoubled16x16C(const uint8_t s[64], uint8_t* dst, int32_t pitch) {
  for (int r = 0; r < 8; ++r) {
    uint8_t row[16];
    // Sample k fills columns 2k and 2k + 1, and the finished row goes to output rows 2r and 2r +
    // 1.
    for (int k = 0; k < 8; ++k) row[2 * k] = row[2 * k + 1] = s[r * 8 + k];
    std::memcpy(dst + (2 * r) * pitch, row, 16);
    std::memcpy(dst + (2 * r + 1) * pitch, row, 16);
  }
}

}  // namespace

void DspInitPut(DspFunctions* dsp) {
  dsp->add_const8x8 = AddConst8x8C;
  dsp->put_doubled16x16 = PutDoubled16x16C;
}

}  // namespace veld::dsp
