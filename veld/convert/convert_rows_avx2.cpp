// AVX2 rows of the 16-bit-lane arithmetic, 32 pixels per step (same sums as the SSE2 rows).
//
// Within each 128-bit half, luma lanes hold pixels 0-7 and 16-23 ("lo") or 8-15 and 24-31
// ("hi"), which is the order in which the duplicated chroma terms come out; packing the two
// back to bytes restores pixel order.
#include "veld/convert/convert_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "veld/convert/convert_arith.h"

namespace veld::convert {

namespace {

inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store32B(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Per-lane offsets (bias + dither - 28672) of a row, lanes alternating even and odd
// columns; uniform when the format has no dither.
struct Offsets {
  __m256i ch[3];
  bool uniform;
};

inline Offsets RowOffsets(const VeldRowFormat* f, int32_t rowParity) {
  Offsets o;
  o.uniform = true;
  for (int c = 0; c < 3; ++c) {
    const int16_t e = int16_t(f->LaneBias[c][rowParity * 2] - kLaneFloor);
    const int16_t d = int16_t(f->LaneBias[c][rowParity * 2 + 1] - kLaneFloor);
    o.ch[c] = _mm256_setr_epi16(e, d, e, d, e, d, e, d, e, d, e, d, e, d, e, d);
    o.uniform = o.uniform && e == d;
  }
  return o;
}

struct Sums {
  __m256i lo[3], hi[3];
};

// Channel sums of 32 pixels. With uniform offsets they are added before the chroma terms
// are duplicated, which halves those additions.
template <bool kUniform>
inline Sums PixelSums(const uint8_t* y, const uint8_t* u, const uint8_t* v, const Offsets& o) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ky = _mm256_set1_epi16(kLaneYMul);
  const __m256i kc = _mm256_set1_epi16(kLaneCMul);
  const __m256i y32 = Load32(y);
  const __m256i ylo = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(y32, zero), 6), ky);
  const __m256i yhi = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(y32, zero), 6), ky);
  const __m256i uw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)));
  const __m256i vw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
  const __m256i uu = _mm256_mulhi_epi16(_mm256_slli_epi16(uw, 4), kc);
  const __m256i vv = _mm256_mulhi_epi16(_mm256_slli_epi16(vw, 5), kc);
  __m256i terms[3] = {_mm256_add_epi16(vv, vv),
                      _mm256_sub_epi16(zero, _mm256_add_epi16(uu, vv)),
                      _mm256_add_epi16(_mm256_slli_epi16(uu, 2), uu)};
  Sums s;
  for (int ch = 0; ch < 3; ++ch) {
    if (kUniform) {
      const __m256i t = _mm256_add_epi16(terms[ch], o.ch[ch]);
      s.lo[ch] = _mm256_add_epi16(ylo, _mm256_unpacklo_epi16(t, t));
      s.hi[ch] = _mm256_add_epi16(yhi, _mm256_unpackhi_epi16(t, t));
    } else {
      s.lo[ch] = _mm256_add_epi16(ylo, _mm256_add_epi16(_mm256_unpacklo_epi16(terms[ch], terms[ch]), o.ch[ch]));
      s.hi[ch] = _mm256_add_epi16(yhi, _mm256_add_epi16(_mm256_unpackhi_epi16(terms[ch], terms[ch]), o.ch[ch]));
    }
  }
  return s;
}

inline __m256i Bytes8(__m256i lo, __m256i hi) {
  return _mm256_packus_epi16(_mm256_srai_epi16(lo, 4), _mm256_srai_epi16(hi, 4));
}

// 32 pixels of 4 bytes each from four byte vectors in pixel order; P[k] holds 4-pixel groups
// k and k + 4 of the 8 groups, and the permutes put them back in order.
inline void Interleave32(__m256i b0, __m256i b1, __m256i b2, __m256i b3, __m256i out[4]) {
  const __m256i lo01 = _mm256_unpacklo_epi8(b0, b1), hi01 = _mm256_unpackhi_epi8(b0, b1);
  const __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
  const __m256i p0 = _mm256_unpacklo_epi16(lo01, lo23), p1 = _mm256_unpackhi_epi16(lo01, lo23);
  const __m256i p2 = _mm256_unpacklo_epi16(hi01, hi23), p3 = _mm256_unpackhi_epi16(hi01, hi23);
  out[0] = _mm256_permute2x128_si256(p0, p1, 0x20);
  out[1] = _mm256_permute2x128_si256(p2, p3, 0x20);
  out[2] = _mm256_permute2x128_si256(p0, p1, 0x31);
  out[3] = _mm256_permute2x128_si256(p2, p3, 0x31);
}

// Pixels of 4 bytes (B, G, R or R, G, B, then alpha or 0) for 32 pixels.
template <bool kAlpha, bool kBgr>
inline void Compute32(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                      const Offsets& o, __m256i out[4]) {
  const Sums s = PixelSums<true>(y, u, v, o);
  const __m256i r = Bytes8(s.lo[0], s.hi[0]);
  const __m256i g = Bytes8(s.lo[1], s.hi[1]);
  const __m256i b = Bytes8(s.lo[2], s.hi[2]);
  const __m256i al = kAlpha ? Load32(a) : _mm256_setzero_si256();
  Interleave32(kBgr ? b : r, g, kBgr ? r : b, al, out);
}

template <typename Body>
inline void Blocks(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   const uint8_t* a, int32_t x0, int32_t n, int32_t rowParity, uint8_t* dst,
                   Body body) {
  const int32_t bpp = f->BytesPerPixel;
  int32_t i = 0;
  if ((x0 & 1) && n > 0) {
    LaneRowScalar(f, y, u, v, a, x0, 1, rowParity, dst);
    i = 1;
  }
  const int32_t blocks = (n - i) / 32;
  if (blocks > 0) body(x0 + i, blocks, dst + i * bpp);
  i += blocks * 32;
  // Tails of 16 or more pixels go through the SSE2 row, the rest through the plain row.
  if (i < n) {
    const LaneKernelSet* sse2 = Sse2Kernels();
    VeldRowFn tail = LaneRowScalar;
    if (n - i >= 16 && sse2) {
      if (f->Type == Palette8) tail = sse2->Pal8;
      else if (f->Type <= Rgb24) tail = sse2->Rgb24;
      else if (f->Type <= Rgba32) tail = sse2->Rgb32;
      else tail = sse2->Rgb16;
    }
    tail(f, y, u, v, a, x0 + i, n - i, rowParity, dst + i * bpp);
  }
}

template <bool kAlpha, bool kBgr>
void Rgb32Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                 int32_t blocks, const Offsets& o, uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    __m256i px[4];
    Compute32<kAlpha, kBgr>(y + 32 * i, u + 16 * i, v + 16 * i, kAlpha ? a + 32 * i : nullptr, o, px);
    for (int k = 0; k < 4; ++k) Store32B(out + 128 * i + 32 * k, px[k]);
  }
}

void Rgb32(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t rowParity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, rowParity);
  const bool alpha = f->Alpha && a;
  const bool bgr = f->Pos[VELD_CH_R] == 16;
  Blocks(f, y, u, v, a, x0, n, rowParity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    const uint8_t *yp = y + x, *up = u + x / 2, *vp = v + x / 2, *ap = alpha ? a + x : nullptr;
    if (alpha) {
      if (bgr) Rgb32Blocks<true, true>(yp, up, vp, ap, blocks, o, out);
      else Rgb32Blocks<true, false>(yp, up, vp, ap, blocks, o, out);
    } else {
      if (bgr) Rgb32Blocks<false, true>(yp, up, vp, ap, blocks, o, out);
      else Rgb32Blocks<false, false>(yp, up, vp, ap, blocks, o, out);
    }
  });
}

template <bool kBgr>
void Rgb24Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t blocks,
                 const Offsets& o, uint8_t* out) {
  // Drops every fourth byte of four pixels: 12 bytes in the low part.
  const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int32_t i = 0; i < blocks; ++i) {
    __m256i px[4];
    Compute32<false, kBgr>(y + 32 * i, u + 16 * i, v + 16 * i, nullptr, o, px);
    for (int k = 0; k < 4; ++k) {
      const __m128i halves[2] = {_mm256_castsi256_si128(px[k]), _mm256_extracti128_si256(px[k], 1)};
      for (int h = 0; h < 2; ++h) {
        const __m128i s = _mm_shuffle_epi8(halves[h], squeeze);
        uint8_t* p = out + 96 * i + 24 * k + 12 * h;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), s);
        const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
        __builtin_memcpy(p + 8, &last, 4);
      }
    }
  }
}

void Rgb24(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t rowParity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, rowParity);
  const bool bgr = f->Pos[VELD_CH_R] == 16;
  Blocks(f, y, u, v, a, x0, n, rowParity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    if (bgr) Rgb24Blocks<true>(y + x, u + x / 2, v + x / 2, blocks, o, out);
    else Rgb24Blocks<false>(y + x, u + x / 2, v + x / 2, blocks, o, out);
  });
}

struct Layout16 {
  __m128i shr[3], shl[3];
  __m256i maxv[3], alphaMask;
};

inline Layout16 MakeLayout16(const VeldRowFormat* f) {
  Layout16 l;
  for (int c = 0; c < 3; ++c) {
    l.shr[c] = _mm_cvtsi32_si128(12 - f->Bits[c]);
    l.maxv[c] = _mm256_set1_epi16(int16_t((1 << f->Bits[c]) - 1));
    l.shl[c] = _mm_cvtsi32_si128(f->Pos[c]);
  }
  l.alphaMask = _mm256_set1_epi16(int16_t(((1 << f->Bits[VELD_CH_A]) - 1) << f->Pos[VELD_CH_A]));
  return l;
}

inline __m256i Place(__m256i s, const Layout16& l, int c) {
  const __m256i v = _mm256_min_epi16(
      _mm256_max_epi16(_mm256_sra_epi16(s, l.shr[c]), _mm256_setzero_si256()), l.maxv[c]);
  return _mm256_sll_epi16(v, l.shl[c]);
}

// 16-bit pixel values of 32 pixels, lanes in "lo"/"hi" order.
inline void Compute16(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                      const Offsets& o, const Layout16& l, __m256i& lo, __m256i& hi) {
  const Sums s = PixelSums<false>(y, u, v, o);
  lo = _mm256_or_si256(_mm256_or_si256(Place(s.lo[0], l, 0), Place(s.lo[1], l, 1)), Place(s.lo[2], l, 2));
  hi = _mm256_or_si256(_mm256_or_si256(Place(s.hi[0], l, 0), Place(s.hi[1], l, 1)), Place(s.hi[2], l, 2));
  if (a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a32 = Load32(a);
    lo = _mm256_or_si256(lo, _mm256_and_si256(_mm256_unpacklo_epi8(zero, a32), l.alphaMask));
    hi = _mm256_or_si256(hi, _mm256_and_si256(_mm256_unpackhi_epi8(zero, a32), l.alphaMask));
  }
}

template <bool kAlpha>
void Rgb16Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                 int32_t blocks, const Offsets& o, const Layout16& l, uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    __m256i lo, hi;
    Compute16(y + 32 * i, u + 16 * i, v + 16 * i, kAlpha ? a + 32 * i : nullptr, o, l, lo, hi);
    Store32B(out + 64 * i, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store32B(out + 64 * i + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

void Rgb16(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t rowParity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, rowParity);
  const Layout16 l = MakeLayout16(f);
  const bool alpha = f->Alpha && a;
  Blocks(f, y, u, v, a, x0, n, rowParity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    if (alpha) Rgb16Blocks<true>(y + x, u + x / 2, v + x / 2, a + x, blocks, o, l, out);
    else Rgb16Blocks<false>(y + x, u + x / 2, v + x / 2, nullptr, blocks, o, l, out);
  });
}

void Pal8(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
          const uint8_t* a, int32_t x0, int32_t n, int32_t rowParity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, rowParity);
  const Layout16 l = MakeLayout16(f);
  Blocks(f, y, u, v, a, x0, n, rowParity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    const uint8_t *yp = y + x, *up = u + x / 2, *vp = v + x / 2;
    for (int32_t i = 0; i < blocks; ++i) {
      __m256i lo, hi;
      Compute16(yp + 32 * i, up + 16 * i, vp + 16 * i, nullptr, o, l, lo, hi);
      Store32B(out + 32 * i, _mm256_packus_epi16(lo, hi));
    }
  });
}

LaneKernelSet MakeSet() {
  LaneKernelSet s = {Rgb32, Rgb24, Rgb16, Pal8, nullptr};
  // Packed YUV is only byte interleaving: the SSE2 row is as fast.
  if (const LaneKernelSet* sse2 = Sse2Kernels()) s.PackedYuv = sse2->PackedYuv;
  return s;
}

}  // namespace

const LaneKernelSet* Avx2Kernels() {
  static const LaneKernelSet set = MakeSet();
  return &set;
}

}  // namespace veld::convert

#else

namespace veld::convert {
const LaneKernelSet* Avx2Kernels() { return nullptr; }
}  // namespace veld::convert

#endif
