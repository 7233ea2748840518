/*
 * Turns one transform's coefficients into bits in two steps: QuantiseCoefficients fills an integer
 * array, which WriteTransform then packs. The first two coefficients bypass quantisation and
 * travel as float fields, so both steps start at coefficient 2. Both calls need the same index
 * array, since the stream carries the indices that chose the steps.
 */
#include "output/audio_block_coder.h"

#include <cmath>
#include <vector>

namespace veld::audio {

namespace {

unsigned BitLength(uint64_t v) {
  unsigned n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace

uint32_t MakeFloatField(float x) {
  const double a = std::fabs(static_cast<double>(x));
  if (!(a == a)) return 0;  // not a number: written as 0
  const double rounded = std::round(a);
  // The size test comes before the cast because converting an infinite or too large double to an
  // integer is undefined. For 5.0, p is 3 and the mantissa is 5 x 2^20.
  unsigned p = rounded >= 4294967296.0 ? 32 : BitLength(static_cast<uint64_t>(rounded));
  if (p > 31) p = 31;
  double mant = std::round(std::ldexp(a, 23 - static_cast<int>(p)));
  // Rounding can carry past 23 bits: 16777215 has p = 24, and its half, 8388607.5, rounds to
  // 8388608.
  if (mant > 8388607.0) mant = 8388607.0;
  uint32_t field = p | (static_cast<uint32_t>(mant) << 5);
  if (x < 0.0f && mant > 0.0) field |= 1u << 28;
  return field;
}

void QuantiseCoefficients(const BlockLayout& l, const ModelTables& t, const float* c, const uint32_t* index,
                          double m, int32_t* values) {
  const uint32_t n = l.length;
  const float* table = QuantiserTable();
  const double raise = std::pow(10.0, m / 10.0);
  for (uint32_t k = 0; k < n; ++k) values[k] = 0;
  for (uint32_t b = 0; b < l.bands; ++b) {
    const double q = table[index[b] > 95 ? 95 : index[b]];
    const double factor = b >= 8 ? raise : 1.0;
    // Edges count pairs, hence the factor 2.
    uint32_t first = 2 * l.edges[b];
    if (first < 2) first = 2;
    for (uint32_t k = first; k < 2 * l.edges[b + 1]; ++k) {
      const double x = c[k];
      // Compares energies, so x is squared. With m = 10 the factor is 10 from band 8 on: a
      // threshold of 4 becomes 40 and drops x = 6, which a lower band would keep.
      if (t.threshold_energy[k] * factor > x * x) continue;
      double v = std::round(x / q);
      v = v > 32767.0 ? 32767.0 : (v < -32767.0 ? -32767.0 : v);
      values[k] = static_cast<int32_t>(v);
    }
  }
}

void WriteTransform(FixedBitWriter& w, const BlockLayout& l, const float* c, const uint32_t* index,
                    const int32_t* values) {
  const uint32_t n = l.length;
  w.Put(MakeFloatField(c[0]), 29);
  w.Put(MakeFloatField(c[1]), 29);
  for (uint32_t b = 0; b < l.bands; ++b) w.Put(index[b] > 255 ? 255 : index[b], 8);

  // Rounds up, so the last group may be short: n = 256 gives 32 groups, the last holding 6 values.
  const uint32_t groups = (n - 2 + 7) / 8;
  std::vector<uint8_t> widths(groups);
  for (uint32_t g = 0; g < groups; ++g) {
    uint32_t largest = 0;
    const uint32_t start = 2 + 8 * g, stop = start + 8 < n ? start + 8 : n;
    for (uint32_t k = start; k < stop; ++k) {
      const uint32_t mag = static_cast<uint32_t>(values[k] < 0 ? -values[k] : values[k]);
      if (mag > largest) largest = mag;
    }
    // At most 15, because the values are limited to 32767, so it fits the 4-bit width field.
    widths[g] = static_cast<uint8_t>(BitLength(largest));
  }

  uint32_t g = 0;
  while (g < groups) {
    // The longest run of equal-width groups that one run entry can stand for.
    int run = -1;
    uint32_t same = 1;  // groups from g on with the width of group g
    for (int r = 0; r < 16; ++r) {
      const uint32_t len = kRunLengths[r];
      // Stopping at the first length that fails relies on kRunLengths ascending; same carries
      // over, so no group is compared twice.
      if (g + len > groups) break;
      while (same < len && widths[g + same] == widths[g]) ++same;
      if (same < len) break;
      run = r;
    }
    const uint32_t count = run >= 0 ? kRunLengths[run] : 1;
    if (run >= 0) {
      w.Put(1, 1);
      w.Put(static_cast<uint32_t>(run), 4);
    } else {
      w.Put(0, 1);
    }
    const unsigned width = widths[g];
    w.Put(width, 4);
    // Zero groups store no values, so a whole run of them costs 9 bits: flag, run code and width.
    if (width != 0) {
      const uint32_t start = 2 + 8 * g;
      uint32_t stop = start + 8 * count;
      if (stop > n) stop = n;
      for (uint32_t k = start; k < stop; ++k) {
        const int32_t v = values[k];
        const uint32_t mag = static_cast<uint32_t>(v < 0 ? -v : v);
        w.Put(mag, width);
        if (mag != 0) w.Put(v < 0 ? 1u : 0u, 1);
      }
    }
    g += count;
  }
}

}  // namespace veld::audio
