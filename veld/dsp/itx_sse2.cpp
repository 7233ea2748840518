// The 8x8 inverse transform with SSE2: a row of eight 32-bit lanes in two registers, the
// plain arithmetic lane for lane (wrapping products, arithmetic shifts).
#include "veld/dsp/dsp.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "veld/dsp/itx_common.h"

namespace {

struct V8 {
  __m128i lo, hi;  // lanes 0 to 3, 4 to 7
};

// Low 32 bits of the lane products (SSE2 has only the even-lane 32x32->64 product).
inline __m128i MulLo(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

struct Sse2Ops {
  using V = V8;
  static V Add(V a, V b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
  static V Sub(V a, V b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
  static V Mul(int32_t k, V x) {
    const __m128i kk = _mm_set1_epi32(k);
    return {_mm_srai_epi32(MulLo(x.lo, kk), 11), _mm_srai_epi32(MulLo(x.hi, kk), 11)};
  }
};

inline void Transpose4x4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
  const __m128i t2 = _mm_unpacklo_epi32(c, d), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t2);
  b = _mm_unpackhi_epi64(t0, t2);
  c = _mm_unpacklo_epi64(t1, t3);
  d = _mm_unpackhi_epi64(t1, t3);
}

inline void Transpose8x8(V8 r[8]) {
  Transpose4x4(r[0].lo, r[1].lo, r[2].lo, r[3].lo);
  Transpose4x4(r[0].hi, r[1].hi, r[2].hi, r[3].hi);
  Transpose4x4(r[4].lo, r[5].lo, r[6].lo, r[7].lo);
  Transpose4x4(r[4].hi, r[5].hi, r[6].hi, r[7].hi);
  // The top-right and bottom-left quarters change places.
  for (int k = 0; k < 4; ++k) {
    const __m128i t = r[k].hi;
    r[k].hi = r[k + 4].lo;
    r[k + 4].lo = t;
  }
}

// The 64 samples as four registers of two rows each.
[[gnu::always_inline]] inline void Itx8x8Sse2Rows(const int16_t coef[64], const uint32_t table[64], __m128i rows[4]) {
  V8 s[8], o[8];
  for (int r = 0; r < 8; ++r) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + r * 8));
    const __m128i clo = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
    const __m128i chi = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
    const __m128i tlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + r * 8));
    const __m128i thi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + r * 8 + 4));
    s[r] = {_mm_srai_epi32(MulLo(clo, tlo), 11), _mm_srai_epi32(MulLo(chi, thi), 11)};
  }
  ItxIdct8<Sse2Ops>(s, o);  // columns: lane c of o[r] is row r of column c
  Transpose8x8(o);
  ItxIdct8<Sse2Ops>(o, s);  // rows: lane r of s[k] is sample k of row r
  const __m128i bias = _mm_set1_epi32(127), low = _mm_set1_epi32(255);
  for (int k = 0; k < 8; ++k) {
    s[k].lo = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(s[k].lo, bias), 8), low);
    s[k].hi = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(s[k].hi, bias), 8), low);
  }
  Transpose8x8(s);
  for (int r = 0; r < 8; r += 2) {
    const __m128i w0 = _mm_packs_epi32(s[r].lo, s[r].hi), w1 = _mm_packs_epi32(s[r + 1].lo, s[r + 1].hi);
    rows[r / 2] = _mm_packus_epi16(w0, w1);
  }
}

void Itx8x8Sse2(const int16_t coef[64], const uint32_t table[64], uint8_t out[64]) {
  __m128i rows[4];
  Itx8x8Sse2Rows(coef, table, rows);
  for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), rows[k]);
}

void Itx8x8AddSse2(const int16_t coef[64], const uint32_t table[64], uint8_t* dst, const uint8_t* src,
                   int32_t pitch) {
  __m128i s[4];
  for (int k = 0; k < 4; ++k)
    s[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * k * pitch)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (2 * k + 1) * pitch)));
  __m128i rows[4];
  Itx8x8Sse2Rows(coef, table, rows);
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_add_epi8(s[k], rows[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * k * pitch), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * k + 1) * pitch), _mm_unpackhi_epi64(v, v));
  }
}

}  // namespace

void veld::dsp::DspInitItxSse2(DspFunctions* dsp) {
  dsp->itx8x8 = Itx8x8Sse2;
  dsp->itx8x8_add = Itx8x8AddSse2;
}

#else
void veld::dsp::DspInitItxSse2(DspFunctions*) {}
#endif
