// The 8x8 inverse transform with AVX2: one row of eight 32-bit lanes per register, the
// plain arithmetic lane for lane (wrapping products, arithmetic shifts).
#include "veld/dsp/dsp.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "veld/dsp/itx_common.h"

namespace {

struct Avx2Ops {
  using V = __m256i;
  static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
  static V Mul(int32_t k, V x) { return _mm256_srai_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(k)), 11); }
};

inline void Transpose8x8(__m256i r[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The 64 samples as two registers of four rows each.
[[gnu::always_inline]] inline void Itx8x8Avx2Rows(const int16_t coef[64], const uint32_t table[64], __m256i rows[2]) {
  __m256i s[8], o[8];
  for (int r = 0; r < 8; ++r) {
    const __m256i c = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + r * 8)));
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + r * 8));
    s[r] = _mm256_srai_epi32(_mm256_mullo_epi32(c, t), 11);
  }
  ItxIdct8<Avx2Ops>(s, o);  // columns: lane c of o[r] is row r of column c
  Transpose8x8(o);
  ItxIdct8<Avx2Ops>(o, s);  // rows: lane r of s[k] is sample k of row r
  const __m256i bias = _mm256_set1_epi32(127), low = _mm256_set1_epi32(255);
  for (int k = 0; k < 8; ++k) s[k] = _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(s[k], bias), 8), low);
  // Samples to bytes without a second transpose: packing gives, per 128-bit half, the
  // bytes k x 4 + r of rows r = 0-3 (low half) or 4-7 (high half) for k = 0-3 and 4-7;
  // a byte shuffle puts each row's four bytes together, and 32-bit interleaving joins
  // the two halves of every row.
  const __m256i k03 = _mm256_packus_epi16(_mm256_packus_epi32(s[0], s[1]), _mm256_packus_epi32(s[2], s[3]));
  const __m256i k47 = _mm256_packus_epi16(_mm256_packus_epi32(s[4], s[5]), _mm256_packus_epi32(s[6], s[7]));
  const __m256i by_row = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                         0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i a = _mm256_shuffle_epi8(k03, by_row), b = _mm256_shuffle_epi8(k47, by_row);
  const __m256i rows0145 = _mm256_unpacklo_epi32(a, b), rows2367 = _mm256_unpackhi_epi32(a, b);
  rows[0] = _mm256_permute2x128_si256(rows0145, rows2367, 0x20);
  rows[1] = _mm256_permute2x128_si256(rows0145, rows2367, 0x31);
}

void Itx8x8Avx2(const int16_t coef[64], const uint32_t table[64], uint8_t out[64]) {
  __m256i rows[2];
  Itx8x8Avx2Rows(coef, table, rows);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), rows[0]);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), rows[1]);
}

inline __m128i TwoRows(const uint8_t* p, int32_t pitch) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)));
}

void Itx8x8AddAvx2(const int16_t coef[64], const uint32_t table[64], uint8_t* dst, const uint8_t* src,
                   int32_t pitch) {
  __m256i s[2];
  for (int k = 0; k < 2; ++k)
    s[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(TwoRows(src + 4 * k * pitch, pitch)),
                                   TwoRows(src + (4 * k + 2) * pitch, pitch), 1);
  __m256i rows[2];
  Itx8x8Avx2Rows(coef, table, rows);
  for (int k = 0; k < 2; ++k) {
    const __m256i v = _mm256_add_epi8(s[k], rows[k]);
    const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
    uint8_t* d = dst + 4 * k * pitch;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + pitch), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 2 * pitch), hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 3 * pitch), _mm_unpackhi_epi64(hi, hi));
  }
}

}  // namespace

void veld::dsp::DspInitItxAvx2(DspFunctions* dsp) {
  dsp->itx8x8 = Itx8x8Avx2;
  dsp->itx8x8_add = Itx8x8AddAvx2;
}

#else
void veld::dsp::DspInitItxAvx2(DspFunctions*) {}
#endif
