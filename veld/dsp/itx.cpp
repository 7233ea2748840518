// The plain 8x8 inverse transform.
#include "veld/dsp/dsp.h"
#include "veld/dsp/itx_common.h"

namespace veld::dsp {

namespace {

// Values are held unsigned so that additions and products wrap without undefined behaviour.
struct ScalarOps {
  using V = uint32_t;
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  // Only the shift is signed, so it rounds down: k = 1024 and x = -3 give -3072 >> 11 = -2.
  static V Mul(int32_t k, V x) { return static_cast<uint32_t>(static_cast<int32_t>(x * static_cast<uint32_t>(k)) >> 11); }
};

void Itx8x8C(const int16_t coef[64], const uint32_t table[64], uint8_t out[64]) {
  uint32_t tmp[64];
  // Columns, dequantising on the way; a column whose rows 1 to 7 are zero is all s0
  // (the full transform gives the same).
  for (int c = 0; c < 8; ++c) {
    uint32_t s[8];
    uint32_t any = 0;
    for (int r = 0; r < 8; ++r) {
      const int n = r * 8 + c;
      // The coefficient is sign-extended before the wrapping multiply, so a negative one keeps its
      // sign through the shift.
      s[r] = static_cast<uint32_t>(
          static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(coef[n])) * table[n]) >> 11);
      // Row 0 is left out because a column with only s[0] set can still take the shortcut.
      if (r) any |= s[r];
    }
    if (!any) {
      for (int r = 0; r < 8; ++r) tmp[r * 8 + c] = s[0];
    } else {
      uint32_t o[8];
      ItxIdct8<ScalarOps>(s, o);
      for (int r = 0; r < 8; ++r) tmp[r * 8 + c] = o[r];
    }
  }
  for (int r = 0; r < 8; ++r) {
    const uint32_t* s = tmp + r * 8;
    uint8_t* d = out + r * 8;
    // The same shortcut for rows, tested on the column results and not on the coefficients.
    if ((s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7]) == 0) {
      const uint8_t v = ItxSample(s[0]);
      for (int k = 0; k < 8; ++k) d[k] = v;
      continue;
    }
    uint32_t o[8];
    ItxIdct8<ScalarOps>(s, o);
    for (int k = 0; k < 8; ++k) d[k] = ItxSample(o[k]);
  }
}

void Itx8x8AddC(const int16_t coef[64], const uint32_t table[64], uint8_t* dst, const uint8_t* src, int32_t pitch) {
  uint8_t out[64], s[64];
  Itx8x8C(coef, table, out);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) s[r * 8 + k] = src[r * pitch + k];
  // The sum wraps, so a residual byte of 255 acts as -1: 10 + 255 = 265 is stored as 9. The copy
  // in s keeps src intact for this step when dst overlaps it.
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) dst[r * pitch + k] = static_cast<uint8_t>(s[r * 8 + k] + out[r * 8 + k]);
}

}  // namespace

void DspInitItx(DspFunctions* dsp) {
  dsp->itx8x8 = Itx8x8C;
  dsp->itx8x8_add = Itx8x8AddC;
}

}  // namespace veld::dsp
