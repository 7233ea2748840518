// SSE2 block puts: two 8-sample rows per register.
#include "veld/dsp/dsp.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

void AddConst8x8Sse2(uint8_t* dst, const uint8_t* src, int32_t pitch, uint8_t v) {
  __m128i s[4];
  for (int k = 0; k < 4; ++k)
    s[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * k * pitch)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (2 * k + 1) * pitch)));
  const __m128i add = _mm_set1_epi8(static_cast<char>(v));
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_add_epi8(s[k], add);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * k * pitch), x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * k + 1) * pitch), _mm_unpackhi_epi64(x, x));
  }
}

}  // namespace

void veld::dsp::DspInitPutSse2(DspFunctions* dsp) { dsp->add_const8x8 = AddConst8x8Sse2; }

#else
void veld::dsp::DspInitPutSse2(DspFunctions*) {}
#endif
