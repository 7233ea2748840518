#include "veld/enc/block_decide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "veld/enc/coef_writer.h"
#include "veld/dsp/dsp.h"
#include "veld/video/quant_tables.h"
#include "veld/video/scan_tables.h"
#include "veld/video/transform.h"
#include "veld/video/video_levels.h"

using veld::dsp::DspFunctions;
using veld::dsp::DspGet;
using namespace veld::video;

namespace veld::enc {

namespace {

// Estimated bits of the symbols around a block (the trees are chosen per plane later).
constexpr double kTypeBits = 2.5, kSkipBits = 1.0, kSubTypeBits = 2.0, kColourBits = 7.0, kIntraDcBits = 6.0,
                 kInterDcBits = 4.0, kRunBits = 3.0, kPatternRowBits = 6.0, kQuantBits = 4.0;

// The decoder's inverse transform without its rounding, to measure how strongly one
// coefficient step of each quantiser shows in each basis function.
void IdctReal(const double s[8], double o[8]) {
  auto mul = [](double k, double x) { return x * k / 2048.0; };
  double a0 = s[0] + s[4], a1 = s[0] - s[4], a2 = s[2] + s[6], a3 = mul(2896, s[2] - s[6]);
  double a4 = s[5] + s[3], a5 = s[5] - s[3], a6 = s[1] + s[7], a7 = s[1] - s[7];
  double b0 = a4 + a6, b1 = mul(3784, a5 + a7);
  double b2 = mul(-5352, a5) - b0 + b1;
  double b3 = mul(2896, a6 - a4) - b2;
  double b4 = mul(2217, a7) + b3 - b1;
  o[0] = a0 + a2 + b0;
  o[1] = a1 + a3 - a2 + b2;
  o[2] = a1 - a3 + a2 + b3;
  o[3] = a0 - a2 - b4;
  o[4] = a0 - a2 + b4;
  o[5] = a1 - a3 + a2 - b3;
  o[6] = a1 + a3 - a2 - b2;
  o[7] = a0 + a2 - b0;
}

// Row k of the orthonormal 8-point cosine transform.
struct Cosines {
  double c[8][8];
  Cosines() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x) c[u][x] = (u ? 0.5 : std::sqrt(0.125)) * std::cos((2 * x + 1) * u * M_PI / 16);
  }
};
const Cosines& Cos() {
  static const Cosines cos;
  return cos;
}

// step[kind][q][n]: the orthonormal amplitude of one quantiser step at natural position n.
struct Steps {
  double step[2][16][64];
  double inverse[2][16][64];  // 1 / step, by scan index
  Steps() {
    const Cosines& C = Cos();
    for (int kind = 0; kind < 2; ++kind)
      for (int q = 0; q < 16; ++q) {
        const uint32_t* t = kind ? QuantInterTable(q) : QuantIntraTable(q);
        for (int n = 0; n < 64; ++n) {
          double tmp[64] = {}, out[64], col[64];
          tmp[n] = t[n] / 2048.0;  // the dequantised coefficient of value 1
          for (int c = 0; c < 8; ++c) {
            double s[8], o[8];
            for (int r = 0; r < 8; ++r) s[r] = tmp[r * 8 + c];
            IdctReal(s, o);
            for (int r = 0; r < 8; ++r) col[r * 8 + c] = o[r];
          }
          for (int r = 0; r < 8; ++r) IdctReal(col + r * 8, out + r * 8);
          double g = 0;
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) g += out[y * 8 + x] / 256.0 * C.c[n / 8][y] * C.c[n % 8][x];
          step[kind][q][n] = g;
        }
        for (int k = 0; k < 64; ++k) inverse[kind][q][k] = 1.0 / step[kind][q][kCoefScan[k]];
      }
  }
};
const Steps& QuantSteps() {
  static const Steps steps;
  return steps;
}

// Scan index of each natural position.
const auto kScanIndex = [] {
  std::array<uint8_t, 64> t{};
  for (int k = 0; k < 64; ++k) t[kCoefScan[k]] = static_cast<uint8_t>(k);
  return t;
}();

// Orthonormal forward transform; F is by scan index.
void Forward(const int32_t in[64], double F[64]) {
  const Cosines& C = Cos();
  double t[64];
  for (int y = 0; y < 8; ++y)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += C.c[v][x] * in[y * 8 + x];
      t[y * 8 + v] = s;
    }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += C.c[u][y] * t[y * 8 + v];
      F[kScanIndex[u * 8 + v]] = s;
    }
}

// Quantises transformed values for one kind of block (0 intra, 1 inter) with quantiser q;
// fills the block's dc, coef and q and returns the coefficient bits.
uint32_t Quantise(const double F[64], int kind, int q, EncBlock& b) {
  const double* inv = QuantSteps().inverse[kind][q];
  const double d = F[0] * inv[0];
  const int32_t dc = static_cast<int32_t>(std::clamp(d + (d < 0 ? -0.5 : 0.5), kind ? -1023.0 : 0.0, kind ? 1023.0 : 2047.0));
  b.dc = static_cast<uint16_t>(static_cast<int16_t>(dc));
  b.q = static_cast<uint8_t>(q);
  // Rounding with a dead zone; the offset is positive, so the magnitudes are too.
  const double offset = kind ? 0.5 - 0.34 : 0.5 - 0.22;
  b.coef[0] = 0;
  for (int k = 1; k < 64; ++k) {
    const double v = F[k] * inv[k];
    const double a = std::min(std::fabs(v) + offset, 2000.0);
    const int32_t l = static_cast<int32_t>(a);
    b.coef[k] = static_cast<int16_t>(v < 0 ? -l : l);
  }
  return EncCoefficientBits(b.coef);
}

// The decoder's samples for a transform block: intra, or inter added to pred.
void Reconstruct(const EncBlock& b, int kind, const uint8_t* pred, int32_t pred_pitch, uint8_t out[64]) {
  int16_t coef[64] = {};
  coef[0] = static_cast<int16_t>(b.dc);
  for (int k = 1; k < 64; ++k) coef[kCoefScan[k]] = b.coef[k];
  uint8_t t[64];
  TransformBlock(coef, kind ? QuantInterTable(b.q) : QuantIntraTable(b.q), t);
  if (!kind) {
    std::memcpy(out, t, 64);
    return;
  }
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) out[r * 8 + k] = static_cast<uint8_t>(pred[r * pred_pitch + k] + t[r * 8 + k]);
}

double VectorBits(int dx, int dy) {
  static const auto table = [] {
    std::array<double, 31> t{};
    for (int d = -15; d <= 15; ++d)
      t[static_cast<size_t>(d + 15)] = d == 0 ? 1.0 : 2.0 + 1.5 * std::log2(std::abs(d) + 1.0);
    return t;
  }();
  return table[static_cast<size_t>(dx + 15)] + table[static_cast<size_t>(dy + 15)];
}

struct Vec {
  int dx = 0, dy = 0;
};

// Motion search for the block at (x, y): the best of zero and the predictors, then a
// diamond walk and a final small diamond. Only sources inside the plane are considered.
Vec Search(const DspFunctions& dsp, const uint8_t s[64], const EncPlaneJob& job, int32_t x, int32_t y, const Vec* preds,
           int npreds) {
  const double l = std::sqrt(job.lambda);
  const int min_dx = std::max(-15, -x), max_dx = std::min(15, job.w - 8 - x);
  const int min_dy = std::max(-15, -y), max_dy = std::min(15, job.h - 8 - y);
  auto inside = [&](int dx, int dy) { return dx >= min_dx && dx <= max_dx && dy >= min_dy && dy <= max_dy; };
  auto cost = [&](int dx, int dy) {
    return dsp.sad8x8(s, job.ref + (y + dy) * job.ref_pitch + x + dx, job.ref_pitch) + l * VectorBits(dx, dy);
  };
  Vec best;
  double bc = cost(0, 0);
  for (int i = 0; i < npreds; ++i) {
    if ((preds[i].dx == 0 && preds[i].dy == 0) || !inside(preds[i].dx, preds[i].dy)) continue;
    const double c = cost(preds[i].dx, preds[i].dy);
    if (c < bc) {
      bc = c;
      best = preds[i];
    }
  }
  static const int kLarge[8][2] = {{0, -2}, {1, -1}, {2, 0}, {1, 1}, {0, 2}, {-1, 1}, {-2, 0}, {-1, -1}};
  static const int kSmall[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int it = 0; it < 16; ++it) {
    Vec nb = best;
    for (auto& d : kLarge) {
      const int dx = best.dx + d[0], dy = best.dy + d[1];
      if (!inside(dx, dy)) continue;
      const double c = cost(dx, dy);
      if (c < bc) {
        bc = c;
        nb = {dx, dy};
      }
    }
    if (nb.dx == best.dx && nb.dy == best.dy) break;
    best = nb;
  }
  Vec nb = best;
  for (auto& d : kSmall) {
    const int dx = best.dx + d[0], dy = best.dy + d[1];
    if (!inside(dx, dy)) continue;
    const double c = cost(dx, dy);
    if (c < bc) {
      bc = c;
      nb = {dx, dy};
    }
  }
  return nb;
}

// Residue block: the prediction plus the differences, with differences smaller than
// `drop` left out. Fills the block's residue and the reconstruction, returns the bits.
uint32_t ResidueTry(const uint8_t s[64], const uint8_t* pred, int32_t pitch, int drop, EncBlock& b, uint8_t rec[64]) {
  for (int k = 0; k < 64; ++k) {
    const int pos = kCoefScan[k];
    const int d = s[pos] - pred[(pos >> 3) * pitch + (pos & 7)];
    b.residue[k] = std::abs(d) < drop ? 0 : d;
  }
  int32_t decoded[64];
  const uint32_t bits = EncResidueBits(b.residue, decoded);
  for (int k = 0; k < 64; ++k) {
    const int pos = kCoefScan[k];
    rec[pos] = static_cast<uint8_t>(pred[(pos >> 3) * pitch + (pos & 7)] + decoded[k]);
  }
  return bits;
}

// Set bits of each byte value.
constexpr auto kOnes = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 1; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>((i & 1) + t[static_cast<size_t>(i >> 1)]);
  return t;
}();

// A lower bound on the cost of a residue block that drops differences below `drop`:
// every kept difference needs at least a significance bit, a sign bit and one bit per
// level below its top bit. Returns a huge cost where the decoder would cut the residue.
double ResidueBound(const int diff[64], int drop, double lambda, double header_bits) {
  uint32_t ssd = 0, ops = 0, bits = 10;
  for (int k = 0; k < 64; ++k) {
    const uint32_t a = static_cast<uint32_t>(diff[k] < 0 ? -diff[k] : diff[k]);
    if (a < static_cast<uint32_t>(drop)) {
      ssd += a * a;
    } else {
      bits += 2 + static_cast<uint32_t>(31 - __builtin_clz(a));
      ops += kOnes[a & 255] + (a >> 8);  // differences are at most 255
    }
  }
  if (ops > 128) return 0;  // cut short: the bound does not hold, so always try it
  return ssd + lambda * (header_bits + bits);
}

// Estimated bits of a run-fill block under one scan, following the writer's choice of
// fills (two or more equal samples) and literal stretches.
double RunFillBits(const uint8_t s[64], int scan) {
  const uint8_t* order = kRunScan[scan];
  uint8_t seq[64];
  for (int i = 0; i < 64; ++i) seq[i] = s[order[i]];
  double bits = 4;
  int i = 0;
  while (i < 63) {
    int rep = 1;
    while (i + rep < 64 && rep < 16 && seq[i + rep] == seq[i]) ++rep;
    int n;
    if (rep >= 2) {
      n = rep;
      bits += 1 + kRunBits + kColourBits;
    } else {
      n = 1;
      while (i + n < 64 && n < 16 && !(i + n + 1 < 64 && seq[i + n] == seq[i + n + 1])) ++n;
      bits += 1 + kRunBits + n * kColourBits;
    }
    i += n;
  }
  if (i == 63) bits += kColourBits;
  return bits;
}

// Fewest bits any run-fill of the block can take: every distinct value needs a colour of
// its own, and at least four runs cover the 64 samples.
double RunFillLowerBound(const uint8_t s[64]) {
  uint64_t seen[4] = {};
  int distinct = 0;
  for (int k = 0; k < 64; ++k) {
    uint64_t& w = seen[s[k] >> 6];
    const uint64_t bit = uint64_t{1} << (s[k] & 63);
    distinct += (w & bit) == 0;
    w |= bit;
  }
  return 4 + 4 * (1 + kRunBits) + distinct * kColourBits;
}

// The cheapest scan for a run-fill block and its bits.
double BestRunFill(const uint8_t s[64], int* scan) {
  double best_bits = 1e30;
  for (int sc = 0; sc < 16; ++sc) {
    const double bits = RunFillBits(s, sc);
    if (bits < best_bits) {
      best_bits = bits;
      *scan = sc;
    }
  }
  return best_bits;
}

// Two-colour block: the two colours by a few rounds of two-means, each sample the nearer
// (a sample exactly between the two takes the lower colour).
void PatternTry(const uint8_t s[64], EncBlock& b, uint8_t rec[64]) {
  int lo = 255, hi = 0;
  for (int k = 0; k < 64; ++k) {
    lo = std::min<int>(lo, s[k]);
    hi = std::max<int>(hi, s[k]);
  }
  for (int it = 0; it < 4; ++it) {
    const int split = lo + hi;  // s is nearer to hi when 2s > lo + hi
    int sum_hi = 0, cnt_hi = 0, sum_all = 0;
    for (int k = 0; k < 64; ++k) {
      const int up = 2 * s[k] > split;
      sum_hi += up * s[k];
      cnt_hi += up;
      sum_all += s[k];
    }
    const int cnt_lo = 64 - cnt_hi, sum_lo = sum_all - sum_hi;
    const int new_lo = cnt_lo ? (sum_lo + cnt_lo / 2) / cnt_lo : lo;
    const int new_hi = cnt_hi ? (sum_hi + cnt_hi / 2) / cnt_hi : hi;
    if (new_lo == lo && new_hi == hi) break;
    lo = new_lo;
    hi = new_hi;
  }
  b.colours[0] = static_cast<uint8_t>(lo);
  b.colours[1] = static_cast<uint8_t>(hi);
  const int split = lo + hi;
  for (int r = 0; r < 8; ++r) {
    uint8_t m = 0;
    for (int j = 0; j < 8; ++j) {
      const int i = 2 * s[r * 8 + j] > split ? 1 : 0;
      m = static_cast<uint8_t>(m | (i << j));
      rec[r * 8 + j] = b.colours[i];
    }
    b.patterns[r] = m;
  }
}


// The best choice so far for one block or area.
struct Choice {
  EncBlock block;
  double j = 1e300;
  double ref_j = 1e300;  // the best choice that uses the reference
  void Consider(const EncBlock& b, double cost) {
    if (UsesReference(b.type)) ref_j = std::min(ref_j, cost);
    if (cost < j) {
      j = cost;
      block = b;
    }
  }
};

// The transformed input of the best transform block so far, kept to try the other
// quantisers on it once the block's type is settled.
struct Transformed {
  double F[64];
  bool valid = false;
};

// Intra DCT of 64 samples (as given); a block whose reconstruction wraps around is
// retried with its range narrowed. `extra` are the bits besides the DC, coefficients and
// quantiser; `distortion` maps the 8x8 reconstruction to the squared error. `kept`
// receives the transform of a block that became the best.
template <class Distortion>
void TryIntra(const EncPlaneJob& job, const uint8_t s[64], uint8_t type, double extra, Distortion&& distortion,
              Choice& best, Transformed& kept) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int32_t in[64];
    for (int k = 0; k < 64; ++k) in[k] = attempt ? std::clamp<int32_t>(s[k], 24, 231) : s[k];
    double F[64];
    Forward(in, F);
    EncBlock b;
    b.type = type;
    b.sub = type == kBlockScaled ? kBlockIntra : 0;
    const uint32_t bits = Quantise(F, 0, job.q, b);
    uint8_t rec[64];
    Reconstruct(b, 0, nullptr, 0, rec);
    bool wrapped = false;
    for (int k = 0; k < 64; ++k) wrapped |= std::abs(rec[k] - s[k]) > 96;
    const double before = best.j;
    best.Consider(b, distortion(rec) + job.lambda * (extra + kIntraDcBits + kQuantBits + bits));
    if (best.j < before) {
      std::memcpy(kept.F, F, sizeof(F));
      kept.valid = true;
    }
    if (!wrapped) break;
  }
}

// Tries the quantisers two steps finer and coarser on the winning transform block.
// `reconstruct` maps a block to its 8x8 samples, `distortion` those to the squared error.
template <class Rebuild, class Distortion>
void TryOtherQuantisers(const EncPlaneJob& job, const Transformed& kept, int kind, double extra, Choice& best,
                        Rebuild&& reconstruct, Distortion&& distortion) {
  if (!job.block_quantiser || !kept.valid) return;
  const EncBlock chosen = best.block;
  for (int q : {job.q - 2, job.q + 2}) {
    if (q < 0 || q > 15) continue;
    EncBlock b = chosen;
    const uint32_t bits = Quantise(kept.F, kind, q, b);
    uint8_t rec[64];
    reconstruct(b, rec);
    best.Consider(b, distortion(rec) + job.lambda * (extra + bits));
  }
}

// Decides one 8x8 block at block (r, c); mv holds the chosen offsets of earlier blocks.
// `cost` receives its cost; `nearly_ref` whether a pattern or run-fill block won only
// narrowly over the reference (sharp texture that moved: not new content).
EncBlock DecideBlock(const EncPlaneJob& job, const DspFunctions& dsp, int32_t r, int32_t c, std::vector<Vec>& mv,
                     double* cost, bool* nearly_ref) {
  const int32_t cols = job.w / 8;
  const int32_t x = c * 8, y = r * 8;
  const double lambda = job.lambda;
  uint8_t s[64];
  int sum = 0;
  for (int k = 0; k < 64; ++k) {
    s[k] = job.src[(y + k / 8) * job.src_pitch + x + k % 8];
    sum += s[k];
  }
  Choice best;
  uint8_t rec[64];
  bool try_intra = true;
  Transformed inter_f, intra_f;
  const uint8_t* pred = nullptr;
  double inter_extra_bits = 0;
  if (job.ref) {
    const int32_t pitch = job.ref_pitch;
    {
      EncBlock b;
      b.type = kBlockSkip;
      best.Consider(b, dsp.ssd8x8_pitch(s, job.ref + y * pitch + x, pitch) + lambda * kSkipBits);
    }
    if (best.j <= lambda * kTypeBits) {  // nothing else can be cheaper
      *cost = best.j;
      *nearly_ref = false;
      return best.block;
    }
    Vec preds[3];
    int np = 0;
    if (c > 0) preds[np++] = mv[static_cast<size_t>(r * cols + c - 1)];
    if (r > 0) preds[np++] = mv[static_cast<size_t>((r - 1) * cols + c)];
    if (r > 0 && c + 1 < cols) preds[np++] = mv[static_cast<size_t>((r - 1) * cols + c + 1)];
    const Vec v = Search(dsp, s, job, x, y, preds, np);
    mv[static_cast<size_t>(r * cols + c)] = v;
    pred = job.ref + (y + v.dy) * pitch + x + v.dx;
    const double vb = VectorBits(v.dx, v.dy);
    int diff[64];
    uint32_t motion_sad = 0, activity = 0;
    const int mean = (sum + 32) / 64;
    for (int k = 0; k < 64; ++k) {
      diff[k] = s[k] - pred[(k >> 3) * pitch + (k & 7)];
      motion_sad += static_cast<uint32_t>(std::abs(diff[k]));
      activity += static_cast<uint32_t>(std::abs(s[k] - mean));
    }
    // Intra coding rarely wins where the prediction is closer than the block's own mean.
    try_intra = motion_sad > activity;
    if (v.dx || v.dy) {
      EncBlock b;
      b.type = kBlockMotion;
      b.dx = static_cast<int8_t>(v.dx);
      b.dy = static_cast<int8_t>(v.dy);
      best.Consider(b, dsp.ssd8x8_pitch(s, pred, pitch) + lambda * (kTypeBits + vb));
    }
    const double inter_extra = kTypeBits + vb + kInterDcBits + kQuantBits;
    inter_extra_bits = inter_extra;
    if (best.j > lambda * inter_extra) {
      int32_t in[64];
      for (int k = 0; k < 64; ++k) in[k] = diff[k];
      Forward(in, inter_f.F);
      EncBlock b;
      b.type = kBlockInter;
      b.dx = static_cast<int8_t>(v.dx);
      b.dy = static_cast<int8_t>(v.dy);
      const uint32_t bits = Quantise(inter_f.F, 1, job.q, b);
      Reconstruct(b, 1, pred, pitch, rec);
      best.Consider(b, dsp.ssd8x8(s, rec) + lambda * (inter_extra + bits));
      inter_f.valid = true;
    }
    // Residue: exact differences where few samples change; small ones are dropped first
    // when that is cheaper.
    const int drops[3] = {1, 2 + static_cast<int>(std::sqrt(lambda) / 4), 2 + static_cast<int>(std::sqrt(lambda))};
    for (int drop : drops) {
      if (best.j <= lambda * (kTypeBits + vb + 10)) break;
      if (ResidueBound(diff, drop, lambda, kTypeBits + vb) >= best.j) continue;
      EncBlock b;
      b.type = kBlockResidue;
      b.dx = static_cast<int8_t>(v.dx);
      b.dy = static_cast<int8_t>(v.dy);
      const uint32_t bits = ResidueTry(s, pred, pitch, drop, b, rec);
      best.Consider(b, dsp.ssd8x8(s, rec) + lambda * (kTypeBits + vb + bits));
    }
  }
  // Fill, intra and the others, each tried only when it can beat the best so far.
  if (best.j > lambda * (kTypeBits + kColourBits)) {
    EncBlock b;
    b.type = kBlockFill;
    b.colours[0] = static_cast<uint8_t>((sum + 32) / 64);
    std::memset(rec, b.colours[0], 64);
    best.Consider(b, dsp.ssd8x8(s, rec) + lambda * (kTypeBits + kColourBits));
  }
  if (try_intra && best.j > lambda * (kTypeBits + kIntraDcBits + kQuantBits + 4))
    TryIntra(job, s, kBlockIntra, kTypeBits, [&](const uint8_t* o) { return dsp.ssd8x8(s, o); }, best, intra_f);
  if (best.j > lambda * (kTypeBits + 2 * kColourBits + 8 * kPatternRowBits)) {
    EncBlock b;
    b.type = kBlockPattern;
    PatternTry(s, b, rec);
    best.Consider(b, dsp.ssd8x8(s, rec) + lambda * (kTypeBits + 2 * kColourBits + 8 * kPatternRowBits));
  }
  if (best.j > lambda * (kTypeBits + RunFillLowerBound(s))) {
    EncBlock b;
    b.type = kBlockRun;
    int scan = 0;
    const double bits = BestRunFill(s, &scan);
    b.scan = static_cast<uint8_t>(scan);
    std::memcpy(b.colours, s, 64);
    best.Consider(b, lambda * (kTypeBits + bits));
  }
  if (best.j > lambda * (kTypeBits + 64 * kColourBits)) {
    EncBlock b;
    b.type = kBlockRaw;
    std::memcpy(b.colours, s, 64);
    best.Consider(b, lambda * (kTypeBits + 64 * kColourBits));
  }
  if (best.block.type == kBlockIntra)
    TryOtherQuantisers(
        job, intra_f, 0, kTypeBits + kIntraDcBits + kQuantBits, best,
        [](const EncBlock& b, uint8_t* o) { Reconstruct(b, 0, nullptr, 0, o); },
        [&](const uint8_t* o) { return dsp.ssd8x8(s, o); });
  else if (best.block.type == kBlockInter)
    TryOtherQuantisers(
        job, inter_f, 1, inter_extra_bits, best,
        [&](const EncBlock& b, uint8_t* o) { Reconstruct(b, 1, pred, job.ref_pitch, o); },
        [&](const uint8_t* o) { return dsp.ssd8x8(s, o); });
  *cost = best.j;
  *nearly_ref = job.ref && best.ref_j <= 1.5 * best.j;
  return best.block;
}

// Squared error of an 8x8 block shown doubled against the 16x16 source at s16.
uint32_t DoubledSsd(const uint8_t* s16, const uint8_t rec[64]) {
  uint32_t e = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int d = s16[y * 16 + x] - rec[(y >> 1) * 8 + (x >> 1)];
      e += static_cast<uint32_t>(d * d);
    }
  return e;
}

// Tries the scaled blocks for the 16x16 area at block (r, c); returns true and sets
// `out` when one costs less than `four_j`, the cost of the four blocks decided.
bool DecideScaled(const EncPlaneJob& job, int32_t r, int32_t c, double four_j, EncBlock* out) {
  const double lambda = job.lambda;
  // Two types (this row and the row below) and the sub-type.
  const double head = 2 * kTypeBits + kSubTypeBits;
  if (four_j <= lambda * (head + kColourBits)) return false;
  uint8_t s16[256], d[64];
  uint32_t sum = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      s16[y * 16 + x] = job.src[(r * 8 + y) * job.src_pitch + c * 8 + x];
      sum += s16[y * 16 + x];
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = s16 + y * 32 + x * 2;
      d[y * 8 + x] = static_cast<uint8_t>((p[0] + p[1] + p[16] + p[17] + 2) / 4);
    }
  // Every scaled block shows a doubled 8x8 picture, which cannot come closer to the area
  // than its 2x2 means (up to their rounding, at most 1 per mean).
  const uint32_t exact = DoubledSsd(s16, d);
  if (exact + lambda * (head + kColourBits) >= four_j + 64) return false;
  Choice best;
  best.j = four_j;
  uint8_t rec[64];
  {
    EncBlock b;
    b.type = kBlockScaled;
    b.sub = kBlockFill;
    b.colours[0] = static_cast<uint8_t>((sum + 128) / 256);
    std::memset(rec, b.colours[0], 64);
    best.Consider(b, DoubledSsd(s16, rec) + lambda * (head + kColourBits));
  }
  if (best.j > lambda * (head + kIntraDcBits + kQuantBits + 4))
  {
    Transformed kept;
    TryIntra(job, d, kBlockScaled, head, [&](const uint8_t* o) { return DoubledSsd(s16, o); }, best, kept);
    if (best.block.type == kBlockScaled && best.block.sub == kBlockIntra)
      TryOtherQuantisers(
          job, kept, 0, head + kIntraDcBits + kQuantBits, best,
          [](const EncBlock& b, uint8_t* o) { Reconstruct(b, 0, nullptr, 0, o); },
          [&](const uint8_t* o) { return DoubledSsd(s16, o); });
  }
  if (best.j > lambda * (head + 2 * kColourBits + 8 * kPatternRowBits)) {
    EncBlock b;
    b.type = kBlockScaled;
    b.sub = kBlockPattern;
    PatternTry(d, b, rec);
    best.Consider(b, DoubledSsd(s16, rec) + lambda * (head + 2 * kColourBits + 8 * kPatternRowBits));
  }
  if (best.j > exact + lambda * (head + RunFillLowerBound(d))) {
    EncBlock b;
    b.type = kBlockScaled;
    b.sub = kBlockRun;
    int scan = 0;
    const double bits = BestRunFill(d, &scan);
    b.scan = static_cast<uint8_t>(scan);
    std::memcpy(b.colours, d, 64);
    best.Consider(b, exact + lambda * (head + bits));
  }
  if (best.j > exact + lambda * (head + 64 * kColourBits)) {
    EncBlock b;
    b.type = kBlockScaled;
    b.sub = kBlockRaw;
    std::memcpy(b.colours, d, 64);
    best.Consider(b, exact + lambda * (head + 64 * kColourBits));
  }
  if (best.block.type != kBlockScaled) return false;
  *out = best.block;
  return true;
}

}  // namespace

double EncQuantiserStep(int q) {
  q = std::clamp(q, 0, 15);
  double step_sum = 0;
  for (int n = 1; n < 64; ++n) step_sum += QuantSteps().step[1][q][n];
  return step_sum / 63;
}

uint32_t EncDecideRows(const EncPlaneJob& job, int32_t row0, int32_t row1, EncBlock* out) {
  const DspFunctions& dsp = DspGet();
  const int32_t cols = job.w / 8;
  row1 = std::min(row1, job.h / 8);
  std::vector<Vec> mv(static_cast<size_t>(cols) * static_cast<size_t>(job.h / 8));
  std::vector<double> cost(static_cast<size_t>(cols) * 2);
  std::vector<uint8_t> nearly_ref(static_cast<size_t>(cols) * 2);
  uint32_t fresh = 0;
  for (int32_t r = row0; r < row1; r += 2) {
    const int32_t pair = std::min<int32_t>(2, row1 - r);
    for (int32_t k = 0; k < pair; ++k)
      for (int32_t c = 0; c < cols; ++c) {
        bool nearly = false;
        out[(r + k) * cols + c] = DecideBlock(job, dsp, r + k, c, mv, &cost[static_cast<size_t>(k * cols + c)], &nearly);
        nearly_ref[static_cast<size_t>(k * cols + c)] = nearly;
      }
    if (job.scaled && pair == 2) {
      for (int32_t c = 0; c + 1 < cols; c += 2) {
        const double four_j = cost[static_cast<size_t>(c)] + cost[static_cast<size_t>(c + 1)] +
                             cost[static_cast<size_t>(cols + c)] + cost[static_cast<size_t>(cols + c + 1)];
        EncBlock b;
        if (!DecideScaled(job, r, c, four_j, &b)) continue;
        out[r * cols + c] = b;
        for (int32_t i : {r * cols + c + 1, (r + 1) * cols + c, (r + 1) * cols + c + 1}) {
          out[i] = EncBlock{};
          out[i].type = kBlockScaled;
        }
      }
    }
    for (int32_t k = 0; k < pair; ++k)
      for (int32_t c = 0; c < cols; ++c) {
        // Pattern and run-fill blocks often win narrowly on sharp texture that moved; they
        // count as new content only when the reference clearly does not help.
        const EncBlock& b = out[(r + k) * cols + c];
        if (b.type == kBlockIntra || b.type == kBlockFill || b.type == kBlockRaw || b.type == kBlockScaled ||
            ((b.type == kBlockPattern || b.type == kBlockRun) && !nearly_ref[static_cast<size_t>(k * cols + c)]))
          ++fresh;
      }
  }
  return fresh;
}

}  // namespace veld::enc
