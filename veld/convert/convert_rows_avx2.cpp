// AVX2 rows of the 16-bit-lane arithmetic, 32 pixels per step.
//
// Each channel is C' = y +sat (chroma term + bias + dither): the term plus bias never
// overflows (the blue one saturates only where the whole sum would), so one saturating add
// gives the saturated sum of the plain arithmetic; c = C' -sat 28672 is then the 12-bit
// value, whose top bits are the channel.
//
// Within each 128-bit half, luma lanes hold pixels 0-7 and 16-23 ("lo") or 8-15 and 24-31
// ("hi"), the order in which the duplicated chroma terms come out.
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

// Bias plus dither per lane, lanes alternating even and odd columns; uniform when the
// format has no dither.
struct Biases {
  __m256i ch[3];
  bool uniform;
};

inline Biases RowBiases(const VeldRowFormat* f, int32_t row_parity) {
  Biases o;
  o.uniform = true;
  for (int c = 0; c < 3; ++c) {
    const int16_t e = f->LaneBias[c][row_parity * 2];
    const int16_t d = f->LaneBias[c][row_parity * 2 + 1];
    o.ch[c] = _mm256_setr_epi16(e, d, e, d, e, d, e, d, e, d, e, d, e, d, e, d);
    o.uniform = o.uniform && e == d;
  }
  return o;
}

// The 12-bit channel values c (0..4095) of 32 pixels.
struct Channels {
  __m256i lo[3], hi[3];
};

template <bool kUniform>
inline Channels PixelChannels(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                              const Biases& o) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ky = _mm256_set1_epi16(kLaneYMul);
  const __m256i kc = _mm256_set1_epi16(kLaneCMul);
  const __m256i floor = _mm256_set1_epi16(int16_t(kLaneFloor));
  const __m256i y32 = Load32(y);
  const __m256i ylo = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(y32, zero), 6), ky);
  const __m256i yhi = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(y32, zero), 6), ky);
  const __m256i uw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)));
  const __m256i vw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
  const __m256i uu = _mm256_mulhi_epi16(_mm256_slli_epi16(uw, 4), kc);
  const __m256i vv = _mm256_mulhi_epi16(_mm256_slli_epi16(vw, 5), kc);
  const __m256i r = _mm256_add_epi16(vv, vv);
  const __m256i g = _mm256_add_epi16(uu, vv);  // subtracted
  const __m256i b = _mm256_add_epi16(_mm256_slli_epi16(uu, 2), uu);
  __m256i tlo[3], thi[3];
  if (kUniform) {
    const __m256i t[3] = {_mm256_add_epi16(r, o.ch[0]), _mm256_sub_epi16(o.ch[1], g),
                          _mm256_adds_epi16(b, o.ch[2])};
    for (int c = 0; c < 3; ++c) {
      tlo[c] = _mm256_unpacklo_epi16(t[c], t[c]);
      thi[c] = _mm256_unpackhi_epi16(t[c], t[c]);
    }
  } else {
    const __m256i t[3] = {r, g, b};
    __m256i dlo[3], dhi[3];
    for (int c = 0; c < 3; ++c) {
      dlo[c] = _mm256_unpacklo_epi16(t[c], t[c]);
      dhi[c] = _mm256_unpackhi_epi16(t[c], t[c]);
    }
    tlo[0] = _mm256_add_epi16(dlo[0], o.ch[0]);
    thi[0] = _mm256_add_epi16(dhi[0], o.ch[0]);
    tlo[1] = _mm256_sub_epi16(o.ch[1], dlo[1]);
    thi[1] = _mm256_sub_epi16(o.ch[1], dhi[1]);
    tlo[2] = _mm256_adds_epi16(dlo[2], o.ch[2]);
    thi[2] = _mm256_adds_epi16(dhi[2], o.ch[2]);
  }
  Channels s;
  for (int c = 0; c < 3; ++c) {
    s.lo[c] = _mm256_subs_epu16(_mm256_adds_epi16(ylo, tlo[c]), floor);
    s.hi[c] = _mm256_subs_epu16(_mm256_adds_epi16(yhi, thi[c]), floor);
  }
  return s;
}

// Channel sums s = y + chroma term + (bias - 28672) of 32 pixels for the formats without
// dither. No sum overflows 16 bits, and s >> 4 clamped to 0..255 (which packing to bytes
// does) is exactly the 8-bit channel.
struct Sums8 {
  __m256i r, g, b;  // bytes in pixel order
};

// Chroma terms plus offsets of 32 pixels, duplicated: lo and hi lane order.
struct Terms8 {
  __m256i lo[3], hi[3];
};

inline Terms8 ChromaTerms8(const uint8_t* u, const uint8_t* v, const __m256i off[3]) {
  const __m256i kc = _mm256_set1_epi16(kLaneCMul);
  const __m256i uw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)));
  const __m256i vw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
  const __m256i uu = _mm256_mulhi_epi16(_mm256_slli_epi16(uw, 4), kc);
  const __m256i vv = _mm256_mulhi_epi16(_mm256_slli_epi16(vw, 5), kc);
  const __m256i t[3] = {_mm256_add_epi16(_mm256_add_epi16(vv, vv), off[0]),
                        _mm256_sub_epi16(off[1], _mm256_add_epi16(uu, vv)),
                        _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(uu, 2), uu), off[2])};
  Terms8 d;
  for (int c = 0; c < 3; ++c) {
    d.lo[c] = _mm256_unpacklo_epi16(t[c], t[c]);
    d.hi[c] = _mm256_unpackhi_epi16(t[c], t[c]);
  }
  return d;
}

inline Sums8 LumaBytes(const uint8_t* y, const Terms8& t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ky = _mm256_set1_epi16(kLaneYMul);
  const __m256i y32 = Load32(y);
  const __m256i ylo = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(y32, zero), 6), ky);
  const __m256i yhi = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(y32, zero), 6), ky);
  __m256i bytes[3];
  for (int c = 0; c < 3; ++c) {
    const __m256i lo = _mm256_add_epi16(ylo, t.lo[c]);
    const __m256i hi = _mm256_add_epi16(yhi, t.hi[c]);
    bytes[c] = _mm256_packus_epi16(_mm256_srai_epi16(lo, 4), _mm256_srai_epi16(hi, 4));
  }
  return Sums8{bytes[0], bytes[1], bytes[2]};
}

// Offsets bias - 28672 of the formats without dither.
inline void Offsets8(const VeldRowFormat* f, __m256i off[3]) {
  for (int c = 0; c < 3; ++c) off[c] = _mm256_set1_epi16(int16_t(f->LaneBias[c][0] - kLaneFloor));
}

// Pixels of 4 bytes (B, G, R or R, G, B, then alpha or 0) for 32 pixels, in order.
template <bool kAlpha, bool kBgr>
inline void Store32Px(const Sums8& s, const uint8_t* a, uint8_t* out) {
  const __m256i b0 = kBgr ? s.b : s.r, b1 = s.g, b2 = kBgr ? s.r : s.b;
  const __m256i b3 = kAlpha ? Load32(a) : _mm256_setzero_si256();
  const __m256i lo01 = _mm256_unpacklo_epi8(b0, b1), hi01 = _mm256_unpackhi_epi8(b0, b1);
  const __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
  // p0: pixels 0-3 | 16-19, p1: 4-7 | 20-23, p2: 8-11 | 24-27, p3: 12-15 | 28-31.
  const __m256i p0 = _mm256_unpacklo_epi16(lo01, lo23), p1 = _mm256_unpackhi_epi16(lo01, lo23);
  const __m256i p2 = _mm256_unpacklo_epi16(hi01, hi23), p3 = _mm256_unpackhi_epi16(hi01, hi23);
  Store32B(out, _mm256_permute2x128_si256(p0, p1, 0x20));
  Store32B(out + 32, _mm256_permute2x128_si256(p2, p3, 0x20));
  Store32B(out + 64, _mm256_permute2x128_si256(p0, p1, 0x31));
  Store32B(out + 96, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Pixels of 4 bytes (B, G, R or R, G, B, then alpha or 0) for 32 pixels, in order.
template <bool kAlpha, bool kBgr>
inline void Compute32(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                      const __m256i off[3], __m256i out[4]) {
  const Sums8 s = LumaBytes(y, ChromaTerms8(u, v, off));
  const __m256i b0 = kBgr ? s.b : s.r, b1 = s.g, b2 = kBgr ? s.r : s.b;
  const __m256i b3 = kAlpha ? Load32(a) : _mm256_setzero_si256();
  const __m256i lo01 = _mm256_unpacklo_epi8(b0, b1), hi01 = _mm256_unpackhi_epi8(b0, b1);
  const __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
  const __m256i p0 = _mm256_unpacklo_epi16(lo01, lo23), p1 = _mm256_unpackhi_epi16(lo01, lo23);
  const __m256i p2 = _mm256_unpacklo_epi16(hi01, hi23), p3 = _mm256_unpackhi_epi16(hi01, hi23);
  out[0] = _mm256_permute2x128_si256(p0, p1, 0x20);
  out[1] = _mm256_permute2x128_si256(p2, p3, 0x20);
  out[2] = _mm256_permute2x128_si256(p0, p1, 0x31);
  out[3] = _mm256_permute2x128_si256(p2, p3, 0x31);
}

// Runs body(x, blocks, out) once on the full blocks of 32 pixels starting at an even frame
// column; the leading odd pixel goes through the plain row and the tail through the SSE2
// row (16 pixels or more) or the plain row.
template <typename Body>
inline void Blocks(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst,
                   Body body) {
  const int32_t bpp = f->BytesPerPixel;
  int32_t i = 0;
  if ((x0 & 1) && n > 0) {
    LaneRowScalar(f, y, u, v, a, x0, 1, row_parity, dst);
    i = 1;
  }
  const int32_t blocks = (n - i) / 32;
  if (blocks > 0) body(x0 + i, blocks, dst + i * bpp);
  i += blocks * 32;
  if (i < n) {
    const LaneKernelSet* sse2 = Sse2Kernels();
    VeldRowFn tail = LaneRowScalar;
    if (n - i >= 16 && sse2) {
      if (f->Type == Palette8) tail = sse2->Pal8;
      else if (f->Type <= Rgb24) tail = sse2->Rgb24;
      else if (f->Type <= Rgba32) tail = sse2->Rgb32;
      else tail = sse2->Rgb16;
    }
    tail(f, y, u, v, a, x0 + i, n - i, row_parity, dst + i * bpp);
  }
}

template <bool kAlpha, bool kBgr>
void Rgb32Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                 int32_t blocks, const __m256i o[3], uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i)
    Store32Px<kAlpha, kBgr>(LumaBytes(y + 32 * i, ChromaTerms8(u + 16 * i, v + 16 * i, o)),
                            kAlpha ? a + 32 * i : nullptr, out + 128 * i);
}

void Rgb32(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  __m256i o[3];
  Offsets8(f, o);
  const bool alpha = f->Alpha && a;
  const bool bgr = f->Pos[VELD_CH_R] == 16;
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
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

template <bool kAlpha, bool kBgr>
void Rgb32PairBlocks(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                     const uint8_t* a0, const uint8_t* a1, int32_t blocks, const __m256i o[3],
                     uint8_t* out0, uint8_t* out1) {
  for (int32_t i = 0; i < blocks; ++i) {
    const Terms8 t = ChromaTerms8(u + 16 * i, v + 16 * i, o);
    Store32Px<kAlpha, kBgr>(LumaBytes(y0 + 32 * i, t), kAlpha ? a0 + 32 * i : nullptr, out0 + 128 * i);
    Store32Px<kAlpha, kBgr>(LumaBytes(y1 + 32 * i, t), kAlpha ? a1 + 32 * i : nullptr, out1 + 128 * i);
  }
}

// Two rows sharing their chroma: the chroma terms are computed once for both.
void Rgb32Pair(const VeldRowFormat* f, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
               const uint8_t* v, const uint8_t* a0, const uint8_t* a1, int32_t x0, int32_t n,
               uint8_t* dst0, uint8_t* dst1) {
  int32_t i = 0;
  if ((x0 & 1) && n > 0) {
    LaneRowScalar(f, y0, u, v, a0, x0, 1, 0, dst0);
    LaneRowScalar(f, y1, u, v, a1, x0, 1, 1, dst1);
    i = 1;
  }
  const int32_t blocks = (n - i) / 32;
  if (blocks > 0) {
    __m256i o[3];
    Offsets8(f, o);
    const int32_t x = x0 + i;
    const bool alpha = f->Alpha && a0 && a1;
    const bool bgr = f->Pos[VELD_CH_R] == 16;
    const uint8_t *p0 = y0 + x, *p1 = y1 + x, *up = u + x / 2, *vp = v + x / 2;
    const uint8_t *q0 = alpha ? a0 + x : nullptr, *q1 = alpha ? a1 + x : nullptr;
    uint8_t *o0 = dst0 + 4 * i, *o1 = dst1 + 4 * i;
    if (alpha) {
      if (bgr) Rgb32PairBlocks<true, true>(p0, p1, up, vp, q0, q1, blocks, o, o0, o1);
      else Rgb32PairBlocks<true, false>(p0, p1, up, vp, q0, q1, blocks, o, o0, o1);
    } else {
      if (bgr) Rgb32PairBlocks<false, true>(p0, p1, up, vp, q0, q1, blocks, o, o0, o1);
      else Rgb32PairBlocks<false, false>(p0, p1, up, vp, q0, q1, blocks, o, o0, o1);
    }
    i += blocks * 32;
  }
  if (i < n) {
    Rgb32(f, y0, u, v, a0, x0 + i, n - i, 0, dst0 + 4 * i);
    Rgb32(f, y1, u, v, a1, x0 + i, n - i, 1, dst1 + 4 * i);
  }
}

template <bool kBgr>
void Rgb24Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t blocks,
                 const __m256i o[3], uint8_t* out) {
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
           const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  __m256i o[3];
  Offsets8(f, o);
  const bool bgr = f->Pos[VELD_CH_R] == 16;
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    if (bgr) Rgb24Blocks<true>(y + x, u + x / 2, v + x / 2, blocks, o, out);
    else Rgb24Blocks<false>(y + x, u + x / 2, v + x / 2, blocks, o, out);
  });
}

// Channel placement of 16-bit and palette formats: (c >> (12 - bits)) << position.
struct Layout16 {
  __m128i shr[3], shl[3];
  __m256i alpha_mask;
};

inline Layout16 MakeLayout16(const VeldRowFormat* f) {
  Layout16 l;
  for (int c = 0; c < 3; ++c) {
    l.shr[c] = _mm_cvtsi32_si128(12 - f->Bits[c]);
    l.shl[c] = _mm_cvtsi32_si128(f->Pos[c]);
  }
  // Alpha formats keep the top alpha bits at the top of the pixel: (a << 8) & mask.
  l.alpha_mask = _mm256_set1_epi16(int16_t(((1 << f->Bits[VELD_CH_A]) - 1) << f->Pos[VELD_CH_A]));
  return l;
}

inline __m256i Place(__m256i c, const Layout16& l, int ch) {
  return _mm256_sll_epi16(_mm256_srl_epi16(c, l.shr[ch]), l.shl[ch]);
}

// 16-bit pixel values of 32 pixels, lanes in "lo"/"hi" order.
template <bool kAlpha>
inline void Compute16(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                      const Biases& o, const Layout16& l, __m256i& lo, __m256i& hi) {
  const Channels s = PixelChannels<false>(y, u, v, o);
  lo = _mm256_or_si256(_mm256_or_si256(Place(s.lo[0], l, 0), Place(s.lo[1], l, 1)), Place(s.lo[2], l, 2));
  hi = _mm256_or_si256(_mm256_or_si256(Place(s.hi[0], l, 0), Place(s.hi[1], l, 1)), Place(s.hi[2], l, 2));
  if (kAlpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a32 = Load32(a);
    lo = _mm256_or_si256(lo, _mm256_and_si256(_mm256_unpacklo_epi8(zero, a32), l.alpha_mask));
    hi = _mm256_or_si256(hi, _mm256_and_si256(_mm256_unpackhi_epi8(zero, a32), l.alpha_mask));
  }
}

template <bool kAlpha>
void Rgb16Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                 int32_t blocks, const Biases& o, const Layout16& l, uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    __m256i lo, hi;
    Compute16<kAlpha>(y + 32 * i, u + 16 * i, v + 16 * i, kAlpha ? a + 32 * i : nullptr, o, l, lo, hi);
    Store32B(out + 64 * i, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store32B(out + 64 * i + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

void Rgb16(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const Biases o = RowBiases(f, row_parity);
  const Layout16 l = MakeLayout16(f);
  const bool alpha = f->Alpha && a;
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    if (alpha) Rgb16Blocks<true>(y + x, u + x / 2, v + x / 2, a + x, blocks, o, l, out);
    else Rgb16Blocks<false>(y + x, u + x / 2, v + x / 2, nullptr, blocks, o, l, out);
  });
}

void Pal8(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
          const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const Biases o = RowBiases(f, row_parity);
  const Layout16 l = MakeLayout16(f);
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    const uint8_t *yp = y + x, *up = u + x / 2, *vp = v + x / 2;
    for (int32_t i = 0; i < blocks; ++i) {
      __m256i lo, hi;
      Compute16<false>(yp + 32 * i, up + 16 * i, vp + 16 * i, nullptr, o, l, lo, hi);
      Store32B(out + 32 * i, _mm256_packus_epi16(lo, hi));
    }
  });
}

LaneKernelSet MakeSet() {
  LaneKernelSet s = {Rgb32, Rgb24, Rgb16, Pal8, nullptr, Rgb32Pair};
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
