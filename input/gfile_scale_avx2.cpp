// The scaler's row and column passes with AVX2: the four channels of a pixel in one vector of
// doubles. Each tap is a multiply and then an add, in the plain passes' order and without
// fused multiply-adds, and the rounding is the plain rule, so the bytes are the same.
#include "input/gfile_pipeline.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace input {
namespace {

inline __m256d Channels(uint32_t p) { return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(p)))); }

// 254.5 or more gives 255, 0 or less 0, else the sum plus 0.499999 rounded in the current mode.
inline uint32_t Round(__m256d s) {
  __m256d t = _mm256_round_pd(_mm256_add_pd(s, _mm256_set1_pd(0.499999)), _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
  t = _mm256_blendv_pd(t, _mm256_set1_pd(255.0), _mm256_cmp_pd(s, _mm256_set1_pd(254.5), _CMP_GE_OQ));
  t = _mm256_blendv_pd(t, _mm256_setzero_pd(), _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_LE_OQ));
  const __m128i words = _mm256_cvtpd_epi32(t);
  const __m128i halves = _mm_packus_epi32(words, words);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
}

}  // namespace

bool HaveScaleAvx2() { return true; }

void ScaleRowsAvx2(const uint32_t* in, int32_t in_width, int32_t rows, uint32_t* out, int32_t width,
                   const ScaleTaps& t) {
  const int32_t* index = t.index.data();
  const double* weight = t.weight.data();
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t* src = in + size_t(y) * size_t(in_width);
    uint32_t* dst = out + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t b = t.start[size_t(x)], e = b + t.count[size_t(x)];
      __m256d s = _mm256_setzero_pd();
      for (int32_t k = b; k < e; ++k)
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_broadcast_sd(weight + k), Channels(src[index[k]])));
      dst[x] = Round(s);
    }
  }
}

void ScaleColumnsAvx2(const uint32_t* mid, int32_t width, uint32_t* out, int32_t height, const ScaleTaps& t) {
  const int32_t* index = t.index.data();
  const double* weight = t.weight.data();
  for (int32_t y = 0; y < height; ++y) {
    const int32_t b = t.start[size_t(y)], e = b + t.count[size_t(y)];
    uint32_t* dst = out + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      __m256d s = _mm256_setzero_pd();
      for (int32_t k = b; k < e; ++k)
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_broadcast_sd(weight + k),
                                           Channels(mid[size_t(index[k]) * size_t(width) + size_t(x)])));
      dst[x] = Round(s);
    }
  }
}

}  // namespace input

#else

namespace input {

bool HaveScaleAvx2() { return false; }
void ScaleRowsAvx2(const uint32_t*, int32_t, int32_t, uint32_t*, int32_t, const ScaleTaps&) {}
void ScaleColumnsAvx2(const uint32_t*, int32_t, uint32_t*, int32_t, const ScaleTaps&) {}

}  // namespace input

#endif
