// The processing stages of the frame fetch, plain C++ (the scaler's AVX2 passes are in
// gfile_scale_avx2.cpp).
#include "input/gfile_pipeline.h"

#include <algorithm>
#include <cmath>

#include "platform/cpu.h"

namespace input {

namespace {

// The two cubic pieces meet at a distance of 1, where both give 1/18; the peak at 0 is 8/9.
// Between 1 and 2 the curve dips below zero (about -0.035 at 1.5), so a weighted sum of pixels can
// leave 0..255 and RoundChannel has to clamp it.
double Cubic(double x) {
  // Mitchell-Netravali with B = C = 1/3.
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1.0) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2.0)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  return 0.0;
}

double Kernel(ScaleFilter f, double x) {
  switch (f) {
    case ScaleFilter::kTriangle:
      x = std::fabs(x);
      return x < 1.0 ? 1.0 - x : 0.0;
    case ScaleFilter::kBox:
      // Open on one side so that a centre midway between two pixels takes just one of them: with
      // centre 0.5, pixel 0 lies at -0.5 and is refused, pixel 1 lies at 0.5 and is taken.
      return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
    default:
      return Cubic(x);
  }
}

// Half-width of each kernel in unwidened units. It must reach as far as Kernel returns non-zero
// values, since BuildTaps looks at no pixel beyond it.
double Support(ScaleFilter f) { return f == ScaleFilter::kCubic ? 2.0 : f == ScaleFilter::kTriangle ? 1.0 : 0.5; }

// Mirrors a tap index about the row's edge pixels until it lies inside the row.
int32_t Mirror(int64_t j, int32_t n) {
  // A single-pixel row would make the period 0 and the modulo below a division by zero.
  if (n <= 1) return 0;
  // The edge pixel itself is not repeated. For n = 4 the period is 6: index -1 becomes 5 and then
  // 1, index 4 becomes 2.
  const int64_t period = 2 * int64_t(n - 1);
  j %= period;
  if (j < 0) j += period;
  if (j >= n) j = period - j;
  return int32_t(j);
}

inline uint32_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

}  // namespace

uint8_t RoundChannel(double sum) {
  // Both limits are tested before the conversion, because converting a double outside the range of
  // uint8_t is undefined.
  if (sum >= 254.5) return 255;
  if (sum <= 0.0) return 0;
  return uint8_t(std::nearbyint(sum + 0.499999));
}

// Fills one flat list of source indices and weights for scaling n pixels to m. Output pixel i owns
// the entries from start[i] to start[i] + count[i] - 1; index and weight run in parallel and must
// grow and shrink together. The same table serves rows and columns.
void BuildTaps(int32_t n, int32_t m, ScaleFilter filter, ScaleTaps* t) {
  t->n = n;
  t->m = m;
  t->filter = filter;
  t->start.assign(size_t(m), 0);
  t->count.assign(size_t(m), 0);
  t->index.clear();
  t->weight.clear();
  const bool shrink = m < n;
  // When shrinking, the kernel is stretched so that the source pixels between two outputs still
  // contribute. From 8 to 4 the factor is 2, and the triangle reaches 2 source pixels to each side
  // instead of 1.
  const double widen = shrink ? double(n) / double(m) : 1.0;
  const double support = Support(filter) * widen;
  for (int32_t i = 0; i < m; ++i) {
    // The first and last output pixels sit exactly on the first and last source pixels: 5 to 3
    // gives centres 0, 2 and 4. The other formula avoids dividing by m - 1 = 0.
    const double centre = (n > 1 && m > 1) ? double(i) * double(n - 1) / double(m - 1) : double(i) * double(n) / double(m);
    const int64_t lo = int64_t(std::ceil(centre - support)), hi = int64_t(std::floor(centre + support));
    const size_t first = t->index.size();
    double total = 0.0;
    for (int64_t j = lo; j <= hi; ++j) {
      const double w = Kernel(filter, (double(j) - centre) / widen) / widen;
      if (w == 0.0) continue;
      // Near an edge, two taps may fold onto the same source pixel; they stay separate entries and
      // their weights add up in the passes.
      t->index.push_back(Mirror(j, n));
      t->weight.push_back(w);
      total += w;
    }
    if (t->index.size() == first || total == 0.0) {
      // No tap carries weight (cannot happen for these kernels, kept for safety): nearest pixel.
      t->index.resize(first);
      t->weight.resize(first);
      t->index.push_back(Mirror(int64_t(std::lround(centre)), n));
      t->weight.push_back(1.0);
      total = 1.0;
    }
    // Weights are scaled to sum to 1, so an evenly coloured area keeps its level whatever the
    // position of the centre.
    for (size_t k = first; k < t->weight.size(); ++k) t->weight[k] /= total;
    t->start[size_t(i)] = int32_t(first);
    t->count[size_t(i)] = int32_t(t->index.size() - first);
  }
}

namespace {

// The plain passes: every channel of every tap in double precision, in tap order.
void RowsPlain(const uint32_t* in, int32_t in_width, int32_t rows, uint32_t* out, int32_t width,
               const ScaleTaps& rt) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t* src = in + size_t(y) * size_t(in_width);
    uint32_t* dst = out + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      double s[4] = {0, 0, 0, 0};
      const int32_t b = rt.start[size_t(x)], e = b + rt.count[size_t(x)];
      for (int32_t k = b; k < e; ++k) {
        const uint32_t p = src[rt.index[size_t(k)]];
        const double w = rt.weight[size_t(k)];
        for (int c = 0; c < 4; ++c) s[c] += w * double(Channel(p, c));
      }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= uint32_t(RoundChannel(s[c])) << (8 * c);
      dst[x] = v;
    }
  }
}

void ColumnsPlain(const uint32_t* mid, int32_t width, uint32_t* out, int32_t height, const ScaleTaps& ct) {
  for (int32_t y = 0; y < height; ++y) {
    const int32_t b = ct.start[size_t(y)], e = b + ct.count[size_t(y)];
    uint32_t* dst = out + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      double s[4] = {0, 0, 0, 0};
      for (int32_t k = b; k < e; ++k) {
        // Here a tap index names a whole row of the intermediate image, hence the multiplication
        // by width; x stays the same for all taps.
        const uint32_t p = mid[size_t(ct.index[size_t(k)]) * size_t(width) + size_t(x)];
        const double w = ct.weight[size_t(k)];
        for (int c = 0; c < 4; ++c) s[c] += w * double(Channel(p, c));
      }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= uint32_t(RoundChannel(s[c])) << (8 * c);
      dst[x] = v;
    }
  }
}

void Scale(const Frame32& in, Frame32* out, int32_t width, int32_t height, ScaleFilter filter, ScaleTaps* rt,
           ScaleTaps* ct, bool vector) {
  // The tables belong to the caller and are rebuilt only when a size or the filter changes, so
  // successive frames of the same shape reuse them. The test for an empty start catches a table
  // that has not been filled yet.
  if (rt->n != in.width || rt->m != width || rt->filter != filter || rt->start.empty()) BuildTaps(in.width, width, filter, rt);
  if (ct->n != in.height || ct->m != height || ct->filter != filter || ct->start.empty())
    BuildTaps(in.height, height, filter, ct);
  // Row pass: in.width -> width for each input row, rounded to bytes; then the column pass.
  std::vector<uint32_t> mid(size_t(width) * size_t(in.height));
  // The output must have its size before its pixel pointer is taken below. The input is still read
  // after this, so in and out have to be different frames.
  out->Resize(width, height);
  if (vector) {
    ScaleRowsAvx2(in.pixels.data(), in.width, in.height, mid.data(), width, *rt);
    ScaleColumnsAvx2(mid.data(), width, out->pixels.data(), height, *ct);
  } else {
    RowsPlain(in.pixels.data(), in.width, in.height, mid.data(), width, *rt);
    ColumnsPlain(mid.data(), width, out->pixels.data(), height, *ct);
  }
}

}  // namespace

void ScaleFrame(const Frame32& in, Frame32* out, int32_t width, int32_t height, ScaleFilter filter,
                ScaleTaps* rt, ScaleTaps* ct) {
  // The vector passes run only if both checks succeed; otherwise the plain ones do the work.
  Scale(in, out, width, height, filter, rt, ct, HaveScaleAvx2() && (veld::platform::CpuFeatures() & VELD_CPU_AVX2));
}

void ScaleFramePlain(const Frame32& in, Frame32* out, int32_t width, int32_t height, ScaleFilter filter,
                     ScaleTaps* rt, ScaleTaps* ct) {
  Scale(in, out, width, height, filter, rt, ct, false);
}

namespace {

// Channels are unpacked first because a sum can reach 510 and would carry into the neighbouring
// byte. Halves are cut off: 10 and 13 give 11.
uint32_t Average(uint32_t a, uint32_t b) {
  uint32_t v = 0;
  for (int c = 0; c < 4; ++c) v |= ((Channel(a, c) + Channel(b, c)) / 2) << (8 * c);
  return v;
}

// Three parts kept row to one part dropped row, rounded down: 100 and 0 give 75.
uint32_t Blend31(uint32_t kept, uint32_t dropped) {
  uint32_t v = 0;
  for (int c = 0; c < 4; ++c) v |= ((3 * Channel(kept, c) + Channel(dropped, c)) / 4) << (8 * c);
  return v;
}

// fn must return at most 255, as its result is shifted into place unmasked and a larger value
// would spill into the next channel. Without alpha_too the top byte is carried over unchanged.
template <typename F>
void PerChannel(Frame32* f, bool alpha_too, F fn) {
  for (uint32_t& p : f->pixels) {
    uint32_t v = alpha_too ? 0 : (p & 0xFF000000u);
    for (int c = 0; c < (alpha_too ? 4 : 3); ++c) v |= uint32_t(fn(Channel(p, c))) << (8 * c);
    p = v;
  }
}

}  // namespace

void ApplyFields(Frame32* f, int32_t option) {
  const int32_t keep = option & 7;
  // Values other than 1 and 2 in the low three bits leave the frame alone. At least two rows are
  // needed so that every dropped row has a kept neighbour to be rebuilt from.
  if ((keep != 1 && keep != 2) || f->height <= 1) return;
  const int32_t w = f->width, h = f->height;
  auto row = [&](int32_t y) { return f->pixels.data() + size_t(y) * size_t(w); };
  const int32_t first_kept = keep == 1 ? 0 : 1;
  // Blending has to come before the rebuild, which overwrites the dropped rows it reads from.
  if (option & 8) {
    for (int32_t y = first_kept; y < h; y += 2) {
      // The dropped row next to a kept one: below it for the first field, above for the second.
      const int32_t d = keep == 1 ? y + 1 : y - 1;
      // With an odd height the last kept row of the first field has no partner and stays
      // unblended.
      if (d < 0 || d >= h) continue;
      for (int32_t x = 0; x < w; ++x) row(y)[x] = Blend31(row(y)[x], row(d)[x]);
    }
  }
  // Dropped rows are rebuilt from kept rows only, so working in place is fine. With four rows and
  // the first field kept, row 1 is the average of rows 0 and 2, and row 3 copies row 2.
  for (int32_t y = 1 - first_kept; y < h; y += 2) {
    const bool above = y - 1 >= 0, below = y + 1 < h;
    for (int32_t x = 0; x < w; ++x) {
      if (above && below)
        row(y)[x] = Average(row(y - 1)[x], row(y + 1)[x]);
      else
        row(y)[x] = above ? row(y - 1)[x] : row(y + 1)[x];
    }
  }
}

// The exponent is applied directly, so values above 1 darken: with gamma 2, level 128 becomes 64.
// The power is computed once per level, not per pixel, and alpha is untouched.
void ApplyGamma(Frame32* f, float gamma) {
  uint8_t table[256];
  for (int c = 0; c < 256; ++c) {
    const double v = std::lround(255.0 * std::pow(double(c) / 255.0, double(gamma)));
    table[c] = uint8_t(std::clamp(v, 0.0, 255.0));
  }
  PerChannel(f, false, [&](uint32_t c) { return table[c]; });
}

void ApplyBlackThreshold(Frame32* f, int32_t threshold) {
  // The limit is inclusive and all three colour channels must meet it; one brighter channel keeps
  // the pixel. A negative threshold acts as 0.
  const uint32_t t = uint32_t(std::max(threshold, 0));
  for (uint32_t& p : f->pixels)
    if (Channel(p, 0) <= t && Channel(p, 1) <= t && Channel(p, 2) <= t) p &= 0xFF000000u;
}

void ApplyLevels(Frame32* f, int32_t amount) {
  // Up to 128: from 128 on nothing lies between the two cut-offs, so no division by zero.
  const int32_t b = std::clamp(amount, 0, 128);
  // Alpha is stretched along with the colours. With an amount of 20, levels up to 20 become 0,
  // levels from 235 become 255, and 128 becomes 108 * 255 / 215 = 128.
  PerChannel(f, true, [&](uint32_t c) -> uint32_t {
    const int32_t v = int32_t(c);
    if (v <= b) return 0;
    if (v >= 255 - b) return 255;
    return uint32_t((v - b) * 255 / (255 - 2 * b));
  });
}

void ApplyBrightness(Frame32* f, int32_t percent) {
  const int64_t p = std::max(percent, 0);
  // The product is formed in 64 bits so that a huge percentage cannot overflow before the cap. At
  // 150, level 100 becomes 150 and 200 is capped at 255; alpha is scaled too.
  PerChannel(f, true, [&](uint32_t c) { return uint32_t(std::min<int64_t>(int64_t(c) * p / 100, 255)); });
}

void ApplyMedian(Frame32* f) {
  const int32_t w = f->width, h = f->height;
  if (w < 3 || h < 3) return;
  // Neighbours are read from a copy, otherwise pixels already filtered would feed into later ones.
  // The outermost rows and columns keep their values.
  const std::vector<uint32_t> src = f->pixels;
  for (int32_t y = 1; y < h - 1; ++y)
    for (int32_t x = 1; x < w - 1; ++x) {
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) {
        uint8_t n[9];
        int k = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) n[k++] = uint8_t(Channel(src[size_t(y + dy) * size_t(w) + size_t(x + dx)], c));
        // Only the fifth smallest of the nine is needed, so a full sort is avoided. Channels are
        // handled separately, so the result may be a colour that none of the nine pixels had.
        std::nth_element(n, n + 4, n + 9);
        v |= uint32_t(n[4]) << (8 * c);
      }
      f->pixels[size_t(y) * size_t(w) + size_t(x)] = v;
    }
}

void ApplySmoothDither(Frame32* f) {
  static const uint8_t kMatrix[64] = {0,  11, 3, 14, 1,  12, 3, 15, 8,  4, 11, 7,  8,  5, 11, 7,
                                      2,  13, 1, 12, 2,  14, 2, 13, 9,  6, 8,  5,  10, 6, 9,  5,
                                      0,  12, 3, 15, 0,  12, 3, 14, 8,  4, 11, 7,  8,  4, 11, 7,
                                      2,  14, 1, 13, 2,  14, 1, 13, 10, 6, 9,  5,  10, 6, 9,  5};
  const int32_t w = f->width, h = f->height;
  const std::vector<uint32_t> src = f->pixels;
  // The 3 x 3 maxima and minima are separable: first over the three rows, per channel,
  // then over three neighbouring columns.
  std::vector<uint8_t> column_max[3], column_min[3];
  for (int c = 0; c < 3; ++c) {
    column_max[c].resize(size_t(std::max(w, 0)));
    column_min[c].resize(size_t(std::max(w, 0)));
  }
  // Position in the 8 x 8 matrix, carried through the whole frame and not reset per row. Each row
  // therefore starts where the previous one ended, which makes the pattern depend on the frame
  // width.
  int p = 56;
  for (int32_t y = 0; y < h; ++y) {
    p = (p % 8 == 0) ? p + 7 : p - 1;  // one column to the left, wrapping
    const uint32_t* row = &src[size_t(y) * size_t(w)];
    uint32_t* out_row = &f->pixels[size_t(y) * size_t(w)];
    // The column extremes are refreshed for inner rows only; the same flag keeps the first and
    // last row from using stale or unset ones.
    const bool inner_row = y > 0 && y < h - 1;
    if (inner_row) {
      const uint32_t* up = row - w;
      const uint32_t* down = row + w;
      for (int c = 0; c < 3; ++c) {
        uint8_t* mx = column_max[c].data();
        uint8_t* mn = column_min[c].data();
        const int shift = 8 * c;
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t a = uint8_t(up[x] >> shift), b = uint8_t(row[x] >> shift), d = uint8_t(down[x] >> shift);
          mx[x] = std::max(a, std::max(b, d));
          mn[x] = std::min(a, std::min(b, d));
        }
      }
    }
    for (int32_t x = 0; x < w; ++x) {
      // Must advance for every pixel, dithered or not, or the pattern would shift with the picture
      // content.
      p = p >= 8 ? p - 8 : p + 56;  // one row up, wrapping
      // Alpha is cleared for every pixel, including those on the border that are otherwise copied.
      uint32_t out = row[x] & 0x00FFFFFFu;
      if (inner_row && x > 0 && x < w - 1) {
        uint32_t spread = 0;
        bool dark = true;
        for (int c = 0; c < 3; ++c) {
          const uint8_t* cm = column_max[c].data();
          const uint8_t* cn = column_min[c].data();
          const uint32_t mx = std::max(cm[x - 1], std::max(cm[x], cm[x + 1]));
          const uint32_t mn = std::min(cn[x - 1], std::min(cn[x], cn[x + 1]));
          spread += mx - mn;
          dark = dark && mx < 32;
        }
        // Only gentle gradients are dithered: the channel ranges must add up to 5..15, so flat
        // areas and strong edges pass through, as do areas where all channels stay below 32.
        if (!dark && spread > 4 && spread < 16) {
          out = 0;
          for (int c = 0; c < 3; ++c) {
            const uint32_t v = Channel(row[x], c);
            // Rounds to a multiple of 16, up or down by the matrix entry. Level 74 is 64 + 10: an
            // entry of 3 gives 80, an entry of 12 gives 64. Exact multiples stay put; from 240 up
            // the result can reach 256, hence the cap below.
            const uint32_t r = (v & 0xF0u) + (kMatrix[p] < (v & 0x0Fu) ? 16u : 0u);
            out |= std::min(r, 255u) << (8 * c);
          }
        }
      }
      out_row[x] = out;
    }
  }
}

}  // namespace input
