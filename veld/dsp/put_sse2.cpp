// SSE2 block puts: two 8-sample rows per register (one doubled row for the doubled put).
#include "veld/dsp/dsp.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

void AddConst8x8Sse2(uint8_t* dst, const uint8_t* src, int32_t pitch, uint8_t v) {
  __m128i s[4];
  // All eight rows are loaded before anything is stored, so an overlapping dst gives the same
  // result as the plain version.
  for (int k = 0; k < 4; ++k)
    s[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * k * pitch)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (2 * k + 1) * pitch)));
  // The cast only suits the intrinsic's signature; the bits of v are kept, and the byte addition
  // wraps modulo 256.
  const __m128i add = _mm_set1_epi8(static_cast<char>(v));
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_add_epi8(s[k], add);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * k * pitch), x);
    // A low-half store writes exactly eight bytes, leaving the neighbouring columns alone, so the
    // second row has to be moved down first.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * k + 1) * pitch), _mm_unpackhi_epi64(x, x));
  }
}

// Interleaving a row with itself doubles it across; each doubled row is stored twice.
void PutDoubled16x16Sse2(const uint8_t s[64], uint8_t* dst, int32_t pitch) {
  for (int k = 0; k < 4; ++k) {
    const __m128i two_rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    // Samples a, b, c become a, a, b, b, c, c; the low half is row 2k, the high half row 2k + 1.
    const __m128i first = _mm_unpacklo_epi8(two_rows, two_rows), second = _mm_unpackhi_epi8(two_rows, two_rows);
    // Each pass fills four output rows; k = 3 covers rows 12 to 15.
    uint8_t* d = dst + 4 * k * pitch;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + pitch), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * pitch), second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * pitch), second);
  }
}

}  // namespace

void veld::dsp::DspInitPutSse2(DspFunctions* dsp) {
  dsp->add_const8x8 = AddConst8x8Sse2;
  dsp->put_doubled16x16 = PutDoubled16x16Sse2;
}

#else
void veld::dsp::DspInitPutSse2(DspFunctions*) {}
#endif
