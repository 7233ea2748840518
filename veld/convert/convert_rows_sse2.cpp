// SSE2 rows of the 16-bit-lane arithmetic, 16 pixels per step.
//
// Each channel is computed as s = y + chroma term + (bias + dither - 28672). The sum cannot
// overflow 16 bits, and clamping s >> k to 0..channel maximum gives exactly the saturated,
// floored and shifted value of the plain arithmetic.
#include "veld/convert/convert_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include "veld/convert/convert_arith.h"

namespace veld::convert {

namespace {

// Still one lane per chroma sample; PixelSums repeats each lane to cover two pixels.
struct Chroma8 {
  __m128i r, g, b;  // 2v, -u-v, 5u for 8 chroma samples
};

inline Chroma8 ChromaTerms(const uint8_t* u, const uint8_t* v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i kc = _mm_set1_epi16(kLaneCMul);
  const __m128i uw = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero);
  const __m128i vw = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero);
  // mulhi keeps the high 16 bits of the product, so this is (u * 16 * kLaneCMul) >> 16, and v uses
  // a factor of 32. The largest input, 255 * 32 = 8160, stays positive in a signed lane. The
  // samples are not centred on 128 here, so the row offsets must account for that.
  const __m128i uu = _mm_mulhi_epi16(_mm_slli_epi16(uw, 4), kc);
  const __m128i vv = _mm_mulhi_epi16(_mm_slli_epi16(vw, 5), kc);
  Chroma8 c;
  c.r = _mm_add_epi16(vv, vv);
  c.g = _mm_sub_epi16(zero, _mm_add_epi16(uu, vv));
  c.b = _mm_add_epi16(_mm_slli_epi16(uu, 2), uu);
  return c;
}

inline void LumaTerms(const uint8_t* y, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ky = _mm_set1_epi16(kLaneYMul);
  const __m128i y16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  // Widening with zero and shifting by 6 gives at most 255 * 64 = 16320, which fits a signed lane
  // before the high-half multiply. The load reads 16 luma bytes, so callers need a full block.
  lo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(y16, zero), 6), ky);
  hi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(y16, zero), 6), ky);
}

// Per-lane offsets (bias + dither - 28672) of a row, lanes alternating even and odd columns.
struct Offsets {
  __m128i ch[3];
};

inline Offsets RowOffsets(const VeldRowFormat* f, int32_t row_parity) {
  Offsets o;
  for (int c = 0; c < 3; ++c) {
    // Folding the floor constant into the bias here, once per row, leaves a single offset addition
    // per lane in the pixel loop. The indices are those of LaneRowScalar: e for even columns, d
    // for odd.
    const int16_t e = int16_t(f->LaneBias[c][row_parity * 2] - kLaneFloor);
    const int16_t d = int16_t(f->LaneBias[c][row_parity * 2 + 1] - kLaneFloor);
    // Lane 0 gets the even-column value, so each vector must start at an even frame column; Blocks
    // arranges this.
    o.ch[c] = _mm_setr_epi16(e, d, e, d, e, d, e, d);
  }
  return o;
}

// Channel sums s of 16 pixels (two vectors of 8) per channel.
struct Sums {
  __m128i lo[3], hi[3];
};

inline Sums PixelSums(const uint8_t* y, const uint8_t* u, const uint8_t* v, const Offsets& o) {
  __m128i ylo, yhi;
  LumaTerms(y, ylo, yhi);
  const Chroma8 c = ChromaTerms(u, v);
  const __m128i terms[3] = {c.r, c.g, c.b};
  Sums s;
  for (int ch = 0; ch < 3; ++ch) {
    // Unpacking a vector with itself turns t0 t1 t2 t3 into t0 t0 t1 t1 and so on, giving pixels
    // 2k and 2k + 1 the same chroma sample. That is right only when the block starts at an even
    // column.
    const __m128i tlo = _mm_add_epi16(_mm_unpacklo_epi16(terms[ch], terms[ch]), o.ch[ch]);
    const __m128i thi = _mm_add_epi16(_mm_unpackhi_epi16(terms[ch], terms[ch]), o.ch[ch]);
    s.lo[ch] = _mm_add_epi16(ylo, tlo);
    s.hi[ch] = _mm_add_epi16(yhi, thi);
  }
  return s;
}

inline __m128i Bytes8(__m128i lo, __m128i hi) {
  // The arithmetic shift keeps the sign and the unsigned pack does the clamping: -20 becomes -2
  // and then 0, 1000 becomes 62, and 4200 becomes 262 and then 255.
  return _mm_packus_epi16(_mm_srai_epi16(lo, 4), _mm_srai_epi16(hi, 4));
}

// Writes 16 pixels of 4 bytes: bytes first, second, third, fourth.
inline void Store32(uint8_t* dst, __m128i b0, __m128i b1, __m128i b2, __m128i b3) {
  // Interleaving bytes gives b0 b1 and b2 b3 pairs; interleaving those as 16-bit units gives whole
  // pixels. The low halves hold pixels 0 to 7 and the high halves 8 to 15, so the four stores are
  // in pixel order and write 64 bytes.
  const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
  const __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
  __m128i* p = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(p + 0, _mm_unpacklo_epi16(lo01, lo23));
  _mm_storeu_si128(p + 1, _mm_unpackhi_epi16(lo01, lo23));
  _mm_storeu_si128(p + 2, _mm_unpacklo_epi16(hi01, hi23));
  _mm_storeu_si128(p + 3, _mm_unpackhi_epi16(hi01, hi23));
}

template <bool kAlpha, bool kBgr>
inline void Compute32(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                      const Offsets& o, __m128i out[4]) {
  const Sums s = PixelSums(y, u, v, o);
  const __m128i r = Bytes8(s.lo[0], s.hi[0]);
  const __m128i g = Bytes8(s.lo[1], s.hi[1]);
  const __m128i b = Bytes8(s.lo[2], s.hi[2]);
  out[0] = kBgr ? b : r;
  out[1] = g;
  out[2] = kBgr ? r : b;
  // The alpha plane is read only when kAlpha is set, so a may be null otherwise and the fourth
  // byte is zero, as AlphaBits gives.
  out[3] = kAlpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)) : _mm_setzero_si128();
}

// Runs body(x, blocks, out) once on the full blocks of 16 pixels starting at an even frame
// column; the leading odd pixel and the tail go through the plain row.
template <typename Body>
inline void Blocks(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst,
                   Body body) {
  const int32_t bpp = f->BytesPerPixel;
  int32_t i = 0;
  // Vector lanes take chroma in pairs and dither in even, odd order, so an odd start needs one
  // plain pixel first. For x0 = 5 and n = 40, column 5 is plain, two blocks cover columns 6 to 37,
  // and the last 7 pixels, from column 38, are plain again.
  if ((x0 & 1) && n > 0) {
    LaneRowScalar(f, y, u, v, a, x0, 1, row_parity, dst);
    i = 1;
  }
  const int32_t blocks = (n - i) / 16;
  // The body gets an even x, so x / 2 is exactly the first chroma sample, and an output pointer
  // already moved past the leading pixel.
  if (blocks > 0) body(x0 + i, blocks, dst + i * bpp);
  i += blocks * 16;
  if (i < n) LaneRowScalar(f, y, u, v, a, x0 + i, n - i, row_parity, dst + i * bpp);
}

template <bool kAlpha, bool kBgr>
void Rgb32Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                 int32_t blocks, const Offsets& o, uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    __m128i b[4];
    // The row's alpha and byte-order choices are template constants here, so the loop carries no
    // tests for them.
    Compute32<kAlpha, kBgr>(y + 16 * i, u + 8 * i, v + 8 * i, kAlpha ? a + 16 * i : nullptr, o, b);
    Store32(out + 64 * i, b[0], b[1], b[2], b[3]);
  }
}

void Rgb32(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, row_parity);
  // The same condition as in AlphaBits, so block pixels and the plain pixels at the ends agree on
  // whether alpha is written.
  const bool alpha = f->Alpha && a;
  // Red at bit 16 puts blue in the lowest byte, which comes first in memory on this little-endian
  // platform. Any other position is taken as red first. The blocks always write whole bytes, so
  // the format must have 8-bit channels at byte positions to match the plain row.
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

template <bool kBgr>
void Rgb24Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t blocks,
                 const Offsets& o, uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    __m128i b[4];
    Compute32<false, kBgr>(y + 16 * i, u + 8 * i, v + 8 * i, nullptr, o, b);
    // The pixels are built as 4 bytes in a local buffer and copied without the fourth. Storing
    // them straight to out would write 64 bytes where the block owns only 48.
    alignas(16) uint8_t px[64];
    Store32(px, b[0], b[1], b[2], b[3]);
    uint8_t* p = out + 48 * i;
    for (int k = 0; k < 16; ++k) {
      p[3 * k] = px[4 * k];
      p[3 * k + 1] = px[4 * k + 1];
      p[3 * k + 2] = px[4 * k + 2];
    }
  }
}

void Rgb24(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, row_parity);
  const bool bgr = f->Pos[VELD_CH_R] == 16;
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    if (bgr) Rgb24Blocks<true>(y + x, u + x / 2, v + x / 2, blocks, o, out);
    else Rgb24Blocks<false>(y + x, u + x / 2, v + x / 2, blocks, o, out);
  });
}

// Channel values placed in 16-bit lanes for 16 pixels (lo: pixels 0-7, hi: 8-15).
struct Packed16 {
  __m128i lo, hi;
};

inline __m128i Place(__m128i s, __m128i shr, __m128i maxv, __m128i shl) {
  // Clamping comes after the right shift and before the left one, so an excess cannot reach the
  // next field. With 5 bits at position 11, 4500 >> 7 = 35 is cut to 31 and becomes 0xF800; -100
  // >> 7 = -1 becomes 0.
  const __m128i c = _mm_min_epi16(_mm_max_epi16(_mm_sra_epi16(s, shr), _mm_setzero_si128()), maxv);
  return _mm_sll_epi16(c, shl);
}

// Built once per row from the format, so one loop serves every 16-bit and 8-bit layout.
struct Layout16 {
  __m128i shr[3], maxv[3], shl[3], alpha_mask;
};

inline Layout16 MakeLayout16(const VeldRowFormat* f) {
  Layout16 l;
  for (int c = 0; c < 3; ++c) {
    // The shift counts are known only at run time, so they are held in registers for the
    // _mm_sra_epi16 and _mm_sll_epi16 forms. The 12 matches the scale used in LaneRowScalar.
    l.shr[c] = _mm_cvtsi32_si128(12 - f->Bits[c]);
    l.maxv[c] = _mm_set1_epi16(int16_t((1 << f->Bits[c]) - 1));
    l.shl[c] = _mm_cvtsi32_si128(f->Pos[c]);
  }
  // Alpha formats keep the top alpha bits at the top of the pixel: (a << 8) & mask.
  l.alpha_mask = _mm_set1_epi16(int16_t(((1 << f->Bits[VELD_CH_A]) - 1) << f->Pos[VELD_CH_A]));
  return l;
}

inline Packed16 Compute16(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          const uint8_t* a, const Offsets& o, const Layout16& l) {
  const Sums s = PixelSums(y, u, v, o);
  Packed16 p;
  p.lo = _mm_or_si128(_mm_or_si128(Place(s.lo[0], l.shr[0], l.maxv[0], l.shl[0]),
                                   Place(s.lo[1], l.shr[1], l.maxv[1], l.shl[1])),
                      Place(s.lo[2], l.shr[2], l.maxv[2], l.shl[2]));
  p.hi = _mm_or_si128(_mm_or_si128(Place(s.hi[0], l.shr[0], l.maxv[0], l.shl[0]),
                                   Place(s.hi[1], l.shr[1], l.maxv[1], l.shl[1])),
                      Place(s.hi[2], l.shr[2], l.maxv[2], l.shl[2]));
  // A null pointer is how callers say that no alpha is wanted; the alpha bits then stay zero.
  if (a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    // Zero in the low byte and alpha in the high byte make a << 8 in each lane. With 4 bits at
    // position 12, 0xC7 gives 0xC700 & 0xF000 = 0xC000, the same as AlphaBits. This works only
    // while the alpha field ends at bit 15.
    p.lo = _mm_or_si128(p.lo, _mm_and_si128(_mm_unpacklo_epi8(zero, a16), l.alpha_mask));
    p.hi = _mm_or_si128(p.hi, _mm_and_si128(_mm_unpackhi_epi8(zero, a16), l.alpha_mask));
  }
  return p;
}

template <bool kAlpha>
void Rgb16Blocks(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                 int32_t blocks, const Offsets& o, const Layout16& l, uint8_t* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    const Packed16 p = Compute16(y + 16 * i, u + 8 * i, v + 8 * i, kAlpha ? a + 16 * i : nullptr, o, l);
    // Unaligned stores, since dst may start at any pixel; each block fills 32 bytes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * i), p.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * i) + 1, p.hi);
  }
}

void Rgb16(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
           const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, row_parity);
  const Layout16 l = MakeLayout16(f);
  const bool alpha = f->Alpha && a;
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    if (alpha) Rgb16Blocks<true>(y + x, u + x / 2, v + x / 2, a + x, blocks, o, l, out);
    else Rgb16Blocks<false>(y + x, u + x / 2, v + x / 2, nullptr, blocks, o, l, out);
  });
}

void Pal8(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
          const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const Offsets o = RowOffsets(f, row_parity);
  const Layout16 l = MakeLayout16(f);
  Blocks(f, y, u, v, a, x0, n, row_parity, dst, [&](int32_t x, int32_t blocks, uint8_t* out) {
    const uint8_t *yp = y + x, *up = u + x / 2, *vp = v + x / 2;
    for (int32_t i = 0; i < blocks; ++i) {
      const Packed16 p = Compute16(yp + 16 * i, up + 8 * i, vp + 8 * i, nullptr, o, l);
      // Uses the 16-bit layout with all fields in the low byte, then narrows 16 lanes to 16 bytes
      // in order. The fields must fit in 8 bits, because the pack would saturate a larger value to
      // 255 instead of dropping its high bits.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_packus_epi16(p.lo, p.hi));
    }
  });
}

void PackedYuv(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
               const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  int32_t i = 0;
  // Does its own splitting because Blocks would send the ends to LaneRowScalar, which writes RGB.
  // An odd start is again handled first, so that each vector begins with a u.
  if ((x0 & 1) && n > 0) {
    PackedYuvRow(f, y, u, v, a, x0, 1, row_parity, dst);
    i = 1;
  }
  const bool yuy2 = f->Type == Yuy2;
  for (; i + 16 <= n; i += 16) {
    const int32_t x = x0 + i;
    const __m128i y16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
    const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
    // Gives u0 v0 u1 v1 and so on, so byte k is the chroma byte of pixel k. Interleaving with luma
    // then yields y0 u0 y1 v0 for Yuy2, or u0 y0 v0 y1 with the operands swapped.
    const __m128i uv = _mm_unpacklo_epi8(u8, v8);
    __m128i* p = reinterpret_cast<__m128i*>(dst + 2 * i);
    _mm_storeu_si128(p, yuy2 ? _mm_unpacklo_epi8(y16, uv) : _mm_unpacklo_epi8(uv, y16));
    _mm_storeu_si128(p + 1, yuy2 ? _mm_unpackhi_epi8(y16, uv) : _mm_unpackhi_epi8(uv, y16));
  }
  if (i < n) PackedYuvRow(f, y, u, v, a, x0 + i, n - i, row_parity, dst + 2 * i);
}

// The entries are positional and must follow the field order of LaneKernelSet; the last slot has
// no SSE2 row here.
const LaneKernelSet kSet = {Rgb32, Rgb24, Rgb16, Pal8, PackedYuv, nullptr};

}  // namespace

// Makes no processor check, so the caller must know that SSE2 is available before using the rows.
const LaneKernelSet* Sse2Kernels() { return &kSet; }

}  // namespace veld::convert

#else

namespace veld::convert {
// Other processors get null from the same function, so callers must test the result.
const LaneKernelSet* Sse2Kernels() { return nullptr; }
}  // namespace veld::convert

#endif
