/*
 * Decides how coarsely each band may be quantised, from hearing thresholds and from how well
 * earlier blocks predict the spectrum. BuildModelTables and ResetModelHistory must run first, as
 * they size the arrays the rest reads. For each transform, AllowedNoise gives every band a noise
 * budget, SearchQuantisers finds a table index whose error fits it, and ApplyThresholdFloor raises
 * indices finer than the threshold calls for. AllowedNoise also moves the history on by one block,
 * so it must run once per transform, in block order.
 */
#include "output/audio_model.h"

#include <cmath>
#include <limits>

namespace veld::audio {

namespace {
const double kSpread[11] = {0.0000038, 0.0010497, 0.13477009, 1.0,       0.07875,  0.0146941,
                            0.0052495, 0.0005273, 0.0000507,  0.0000048, 0.0000004};

// Rounds half away from zero and limits the quotient to the coefficient range.
inline double QuantisedQuotient(double x, double q) {
  // Uses the same rounding and limits as QuantiseCoefficients, so the search judges a step by the
  // rule that coding applies.
  double v = std::round(x / q);
  return v > 32767.0 ? 32767.0 : (v < -32767.0 ? -32767.0 : v);
}
}  // namespace

// d is the receiving band minus the source band, and entry 3 is the band itself. Energy reaches up
// to 7 bands upward but only 3 downward.
double SpreadWeight(int d) { return (d < -3 || d > 7) ? 0.0 : kSpread[d + 3]; }

void BuildModelTables(const BlockLayout& l, ModelTables& t) {
  const uint32_t n = l.length;
  const double freq_factor = l.dct ? 1.0 : 1.0 / l.channels;
  t.offset = l.dct ? 12.0 : 12.0 * l.channels;
  t.threshold.assign(n, 0.0);
  t.threshold_energy.assign(n, 0.0);
  for (uint32_t k = 0; k < n; ++k) {
    // Widened before multiplying, then cut to whole hertz: k = 10 with half_rate 22050 and n =
    // 2048 gives 107.
    const uint64_t hz = uint64_t{k} * l.half_rate / n;
    const double f = static_cast<double>(hz) * 0.001 * freq_factor;
    double a;
    if (f <= 0.0) {
      a = std::numeric_limits<double>::infinity();
    } else {
      // The well-known approximation of the threshold of hearing in quiet, with f in kHz and the
      // result in decibels.
      a = 3.64 * std::pow(f, -0.8) - 6.5 * std::exp(-0.6 * (f - 3.3) * (f - 3.3)) + 0.001 * std::pow(f, 4.0);
    }
    t.threshold[k] = a;
    t.threshold_energy[k] = std::pow(10.0, a / 10.0);  // infinite for infinite a
  }
  for (uint32_t b = 0; b < kCriticalCount; ++b) {
    t.band_minimum[b] = 1000.0;
    t.spread_norm[b] = 0.0;
  }
  for (uint32_t b = 0; b < l.bands; ++b) {
    double lowest = 1000.0;
    for (uint32_t k = 2 * l.edges[b]; k < 2 * l.edges[b + 1]; ++k)
      if (t.threshold[k] < lowest) lowest = t.threshold[k];
    t.band_minimum[b] = lowest;
    double sum = 0.0;
    for (uint32_t j = 0; j < l.bands; ++j) sum += SpreadWeight(static_cast<int>(b) - static_cast<int>(j));
    // Undoes the gain of spreading, which differs at the ends of the range: band 0, with at least
    // three bands above it, sums to about 1.136 and gets 0.880.
    t.spread_norm[b] = 1.0 / sum;  // the own band's weight 1 keeps the sum positive
  }
}

void ResetModelHistory(const BlockLayout& l, ModelHistory& h) {
  const uint32_t pairs = l.length / 2;
  h.r1.assign(pairs, 0.0f);
  h.phase1.assign(pairs, 0.0f);
  h.r2.assign(pairs, 0.0f);
  h.phase2.assign(pairs, 0.0f);
  h.blocks = 0;
}

double LevelToModel(uint32_t level) {
  if (level > 99) level = 99;
  // Steep at first, then flatter: level 4 gives 36, and the remaining 95 levels add about 60, so
  // level 99 gives about 96.
  if (level <= 4) return 9.0 * level;
  return 36.0 + (level - 4.0) * 60.0 * 0.010526316;
}

void AllowedNoise(const BlockLayout& l, const ModelTables& t, ModelHistory& h, const float* s, double m,
                  double* allowed, bool partial) {
  const bool unpredictable = partial || h.blocks < 2;
  const uint32_t bands = l.bands;
  double eb[kCriticalCount], cb[kCriticalCount];
  for (uint32_t b = 0; b < bands; ++b) {
    double energy = 0.0, sum_r = 0.0, sum_tonal = 0.0;
    const uint32_t first = l.edges[b], last = l.edges[b + 1];
    for (uint32_t k = first; k < last; ++k) {
      double e, phase;
      // Pair 0 counts as a fixed energy of 1, matching the 1 and 0 the encoder puts there.
      if (k == 0) {
        e = 1.0;
        phase = 0.0;
      } else {
        const double re = s[2 * k], im = s[2 * k + 1];
        e = re * re + im * im;
        phase = std::atan2(-im, re);
        // The floor keeps r above 0, so the division by r + rhat below is defined even for
        // silence.
        if (e <= 0.0005) {
          e = 0.0005;
          phase = 0.0;
        }
      }
      energy += e;
      const double r = std::sqrt(e);
      const double r1 = h.r1[k], r2 = h.r2[k], p1 = h.phase1[k], p2 = h.phase2[k];
      // Extends the last two blocks in a straight line: magnitudes 3 then 4 predict 5. If 5
      // arrives with the expected phase, d is 0, is raised to 0.05, and the pair's tonality is
      // about 1.
      const double predicted = 2.0 * r1 - r2;
      const double rhat = std::fabs(predicted);
      const double dp = 2.0 * p1 - p2 - phase, dr = predicted - r;
      double d = std::sqrt(dp * dp + dr * dr) / (r + rhat);
      // Limited to 0.05 .. 0.5 (tonality about 1 .. 0): a pair predicted closely is tonal. A
      // pair too weak to judge counts as noise.
      if (r + rhat < 2.5 || d > 0.5) d = 0.5;
      if (d < 0.05) d = 0.05;
      sum_r += r;
      sum_tonal += r * (-0.43 * std::log(d) - 0.29);
      // The older values must be saved before r1 and phase1 are overwritten.
      h.r2[k] = h.r1[k];
      h.phase2[k] = h.phase1[k];
      h.r1[k] = static_cast<float>(r);
      h.phase1[k] = static_cast<float>(phase);
    }
    // Until two blocks have been seen, and in a final block cut short, nothing predicts the
    // pairs; the bands are then taken as tonal, which asks for the finer quantisers, rather
    // than as noise, which would let the opening and closing blocks of a steady tone come
    // out coarse and louder.
    const double tonality = sum_r < 2.5 * (last - first) ? 0.0 : (unpredictable ? 1.0 : sum_tonal / sum_r);
    eb[b] = energy;
    cb[b] = energy * tonality;
  }
  // Counted after the band loop and held at 2, since only the first two blocks after a reset lack
  // a full history.
  if (h.blocks < 2) ++h.blocks;
  const double reduction = m >= 48.0 ? 12.0 : m / 4.0;
  for (uint32_t b = 0; b < bands; ++b) {
    double es = 0.0, cs = 0.0;
    for (uint32_t j = 0; j < bands; ++j) {
      const double w = SpreadWeight(static_cast<int>(b) - static_cast<int>(j));
      es += eb[j] * w;
      cs += cb[j] * w;
    }
    double tone = 0.0;
    if (es > 0.0005) {
      tone = cs / es;
      tone = tone < 0.0 ? 0.0 : (tone > 1.0 ? 1.0 : tone);
    }
    // Decibels the noise must stay below the band's level. With an offset of 12 and m = 0, band 10
    // needs 36.5 when tonal and 17.5 when noisy; the first eight bands add the offset again.
    double ratio = t.offset + tone * (b + 14.5) + (1.0 - tone) * 5.5;
    if (b < 8) ratio += t.offset;
    ratio -= reduction;
    // es is at least the own band's energy, which is positive once the band has a pair.
    const double level = es > 0.0 ? 10.0 * std::log10(es) : -std::numeric_limits<double>::infinity();
    // A level of 60 with a ratio of 36.5 allows 10^2.35, about 224, before normalising. A level
    // under the ratio allows none.
    allowed[b] = level < ratio ? 0.0 : std::pow(10.0, (level - ratio) / 10.0) * t.spread_norm[b];
  }
}

void SearchQuantisers(const BlockLayout& l, const float* s, const double* allowed, uint32_t* index) {
  const float* table = QuantiserTable();
  for (uint32_t b = 0; b < l.bands; ++b) {
    const uint32_t first = l.edges[b], last = l.edges[b + 1];
    double z = 0.0;
    for (uint32_t k = first; k < last; ++k) z += double{s[2 * k]} * s[2 * k] + double{s[2 * k + 1]} * s[2 * k + 1];
    // Bisection that relies on the table's steps growing with the index. i stays within 0 to 95,
    // as halving towards 96 stops at 95. If no step fits the budget, best remains 0.
    uint32_t i = 48, upper = 96, lower = 0, best = 0;
    double best_noise = 0.0;
    for (;;) {
      const double q = table[i];
      double noise = 0.0;
      for (uint32_t k = first; k < last; ++k) {
        const double re = s[2 * k], im = s[2 * k + 1];
        const double er = q * QuantisedQuotient(re, q) - re, ei = q * QuantisedQuotient(im, q) - im;
        noise += er * er + ei * ei;
      }
      if (noise <= allowed[b]) {
        // Among the steps that fit, the one with the most noise wins, as it spends the budget most
        // fully.
        if (noise >= best_noise) {
          best = i;
          best_noise = noise;
        }
        // Noise close to the band's whole energy means nearly everything rounded to 0; a coarser
        // step gains nothing, so the search turns to finer ones.
        if (noise >= z - 0.01)
          upper = i;
        else
          lower = i;
      } else {
        upper = i;
      }
      const uint32_t next_i = (upper + lower) / 2;
      if (next_i == i) break;
      i = next_i;
    }
    index[b] = best;
  }
}

void ApplyThresholdFloor(const BlockLayout& l, const ModelTables& t, double m, uint32_t* index) {
  for (uint32_t b = 0; b < l.bands; ++b) {
    if (index[b] >= 255) continue;
    const double x = m / 2.0 + t.band_minimum[b];
    if (x > 0.664 * index[b]) {
      // One index stands for 0.664 here, and the added half step makes the rounding go up: x = 20
      // with index 25 (16.6) becomes 31 (20.6). Results above 95 are possible, and
      // QuantiseCoefficients then uses table entry 95.
      const double raised = std::round((x + 0.3319) * 1.5060241);
      index[b] = raised > 255.0 ? 255u : static_cast<uint32_t>(raised);
    }
  }
}

}  // namespace veld::audio
