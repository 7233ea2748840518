// SSE2 block kernels: two 8-sample rows per register.
#include "veld/dsp/dsp.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

inline __m128i Rows(const uint8_t* p, int32_t pitch) {
  // Each load reads only eight bytes, so nothing past the eighth column is touched.
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)));
}

inline __m128i Block(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Squared differences of 16 samples, summed into 32-bit lanes.
inline __m128i SquaredDiff(__m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  // Zero-extending to 16 bits first lets the differences, -255 to 255, keep their sign.
  const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  // The multiply-add squares and sums neighbouring pairs into 32 bits, so a lane gets at most 4 x
  // 65025 = 260100 from one call.
  return _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi));
}

inline uint32_t Sum32(__m128i v) {
  // Shuffle 0x4E swaps the 64-bit halves and 0xB1 the neighbouring lanes, so lane 0 ends with the
  // sum of all four.
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

uint32_t Sad8x8Sse2(const uint8_t* block, const uint8_t* ref, int32_t pitch) {
  // The SAD instruction leaves one sum in each 64-bit half, so the accumulator holds two partial
  // totals.
  __m128i acc = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2)
    acc = _mm_add_epi64(acc, _mm_sad_epu8(Block(block + r * 8), Rows(ref + r * pitch, pitch)));
  // Word 4 is the bottom of the upper half; 16 bits suffice because each half reaches at most 4 x
  // 8 x 255 = 8160.
  return static_cast<uint32_t>(_mm_cvtsi128_si32(acc) + _mm_extract_epi16(acc, 4));
}

uint32_t Ssd8x8Sse2(const uint8_t* a, const uint8_t* b) {
  __m128i acc = _mm_setzero_si128();
  for (int k = 0; k < 64; k += 16) acc = _mm_add_epi32(acc, SquaredDiff(Block(a + k), Block(b + k)));
  return Sum32(acc);
}

uint32_t Ssd8x8PitchSse2(const uint8_t* block, const uint8_t* ref, int32_t pitch) {
  __m128i acc = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2)
    acc = _mm_add_epi32(acc, SquaredDiff(Block(block + r * 8), Rows(ref + r * pitch, pitch)));
  return Sum32(acc);
}

}  // namespace

void veld::dsp::DspInitSadSse2(DspFunctions* dsp) {
  dsp->sad8x8 = Sad8x8Sse2;
  dsp->ssd8x8 = Ssd8x8Sse2;
  dsp->ssd8x8_pitch = Ssd8x8PitchSse2;
}

#else
void veld::dsp::DspInitSadSse2(DspFunctions*) {}
#endif
