#include "veld/enc/encoder_video.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "veld/enc/coef_writer.h"
#include "veld/video/quant_tables.h"
#include "veld/video/scan_tables.h"
#include "veld/video/transform.h"

namespace {

enum { kSkip = 0, kMotion = 2, kRun = 3, kResidue = 4, kIntra = 5, kFill = 6, kInter = 7, kPattern = 8, kRaw = 9 };

// Estimated bits of the symbols around a block (the trees are chosen per plane later).
constexpr double kTypeBits = 2.5, kSkipBits = 1.0, kColourBits = 7.0, kIntraDcBits = 6.0, kInterDcBits = 4.0,
                 kRunBits = 3.0, kPatternRowBits = 6.0;

// Orthonormal 8x8 cosine basis, natural order (row frequency * 8 + column frequency).
struct Basis {
  double b[64][64];
  Basis() {
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v)
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            double cu = u ? std::sqrt(0.25) : std::sqrt(0.125), cv = v ? std::sqrt(0.25) : std::sqrt(0.125);
            b[u * 8 + v][y * 8 + x] = cu * cv * std::cos((2 * y + 1) * u * M_PI / 16) * std::cos((2 * x + 1) * v * M_PI / 16);
          }
  }
};
const Basis& Cosines() {
  static const Basis basis;
  return basis;
}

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

// step[kind][q][n]: the orthonormal amplitude of one quantiser step.
struct Steps {
  double step[2][16][64];
  Steps() {
    const Basis& B = Cosines();
    for (int kind = 0; kind < 2; ++kind)
      for (int q = 0; q < 16; ++q) {
        const uint32_t* t = kind ? QuantInterTable(q) : QuantIntraTable(q);
        for (int n = 0; n < 64; ++n) {
          double tmp[64] = {}, out[64];
          tmp[n] = t[n] / 2048.0;  // the dequantised coefficient of value 1
          double col[64];
          for (int c = 0; c < 8; ++c) {
            double s[8], o[8];
            for (int r = 0; r < 8; ++r) s[r] = tmp[r * 8 + c];
            IdctReal(s, o);
            for (int r = 0; r < 8; ++r) col[r * 8 + c] = o[r];
          }
          for (int r = 0; r < 8; ++r) IdctReal(col + r * 8, out + r * 8);
          double g = 0;
          for (int k = 0; k < 64; ++k) g += out[k] / 256.0 * B.b[n][k];
          step[kind][q][n] = g;
        }
      }
  }
};
const Steps& QuantSteps() {
  static const Steps steps;
  return steps;
}

void Forward(const int32_t in[64], double F[64]) {
  const Basis& B = Cosines();
  // Separable: rows then columns.
  static thread_local double rowc[8][8];
  static thread_local bool init = false;
  if (!init) {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x) rowc[u][x] = (u ? 0.5 : std::sqrt(0.125)) * std::cos((2 * x + 1) * u * M_PI / 16);
    init = true;
  }
  (void)B;
  double t[64];
  for (int y = 0; y < 8; ++y)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += rowc[v][x] * in[y * 8 + x];
      t[y * 8 + v] = s;
    }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += rowc[u][y] * t[y * 8 + v];
      F[u * 8 + v] = s;
    }
}

uint32_t Ssd(const uint8_t a[64], const uint8_t b[64]) {
  uint32_t s = 0;
  for (int k = 0; k < 64; ++k) {
    int d = a[k] - b[k];
    s += static_cast<uint32_t>(d * d);
  }
  return s;
}

uint32_t CoefBits(const int16_t scanCoef[64]) {
  static const uint32_t zeroBits = [] {
    BitList z;
    int16_t none[64] = {};
    EncWriteCoefficients(z, none);
    uint32_t n = 0;
    for (uint8_t w : z.widths) n += w;
    return n;
  }();
  bool any = false;
  for (int k = 1; k < 64; ++k) any |= scanCoef[k] != 0;
  if (!any) return zeroBits;
  static thread_local BitList bl;
  bl.values.clear();
  bl.widths.clear();
  EncWriteCoefficients(bl, scanCoef);
  uint32_t n = 0;
  for (uint8_t w : bl.widths) n += w;
  return n;
}

// Quantises in[] (sample values or differences) for one kind of block; fills the block's
// dc and coef, returns the coefficient bits.
uint32_t Quantise(const int32_t in[64], int kind, int q, EncBlock& b) {
  double F[64];
  Forward(in, F);
  const double* st = QuantSteps().step[kind][q];
  const double dz = kind ? 0.34 : 0.22;
  long dc = std::lround(F[0] / st[0]);
  if (kind == 0)
    dc = std::clamp(dc, 0L, 2047L);
  else
    dc = std::clamp(dc, -1023L, 1023L);
  b.dc = static_cast<uint16_t>(static_cast<int16_t>(dc));
  b.q = static_cast<uint8_t>(q);
  int16_t scanCoef[64] = {};
  for (int k = 1; k < 64; ++k) {
    double v = F[kCoefScan[k]] / st[kCoefScan[k]];
    double a = std::fabs(v);
    long l = static_cast<long>(a + 0.5 - dz);
    if (l < 0) l = 0;
    l = std::min(l, 2000L);
    scanCoef[k] = static_cast<int16_t>(v < 0 ? -l : l);
  }
  std::memcpy(b.coef, scanCoef, sizeof(scanCoef));
  return CoefBits(scanCoef);
}

void Reconstruct(const EncBlock& b, int kind, const uint8_t pred[64], uint8_t out[64]) {
  int16_t coef[64] = {};
  coef[0] = static_cast<int16_t>(b.dc);
  for (int k = 1; k < 64; ++k) coef[kCoefScan[k]] = b.coef[k];
  uint8_t t[64];
  TransformBlock(coef, kind ? QuantInterTable(b.q) : QuantIntraTable(b.q), t);
  for (int k = 0; k < 64; ++k) out[k] = kind ? static_cast<uint8_t>(pred[k] + t[k]) : t[k];
}

void Fetch(const uint8_t* ref, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y, int dx, int dy,
           uint8_t out[64]) {
  int32_t sx = std::clamp(x + dx, 0, w - 8), sy = std::clamp(y + dy, 0, h - 8);
  for (int r = 0; r < 8; ++r) std::memcpy(out + r * 8, ref + (sy + r) * pitch + sx, 8);
}

uint32_t Sad(const uint8_t* s, const uint8_t* ref, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y, int dx,
             int dy) {
  int32_t sx = std::clamp(x + dx, 0, w - 8), sy = std::clamp(y + dy, 0, h - 8);
  uint32_t sad = 0;
  for (int r = 0; r < 8; ++r) {
    const uint8_t* p = ref + (sy + r) * pitch + sx;
    for (int k = 0; k < 8; ++k) sad += static_cast<uint32_t>(std::abs(s[r * 8 + k] - p[k]));
  }
  return sad;
}

double VectorBits(int dx, int dy) {
  static const auto table = [] {
    std::array<double, 31> t{};
    for (int d = -15; d <= 15; ++d) t[static_cast<size_t>(d + 15)] = d == 0 ? 1.0 : 2.0 + 1.5 * std::log2(std::abs(d) + 1.0);
    return t;
  }();
  return table[static_cast<size_t>(dx + 15)] + table[static_cast<size_t>(dy + 15)];
}

struct Vec {
  int dx = 0, dy = 0;
};

// Diamond search around the best of a few predictors.
Vec Search(const uint8_t s[64], const uint8_t* ref, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y,
           const Vec* preds, int npreds, double lambda) {
  const double l = std::sqrt(lambda);
  auto cost = [&](int dx, int dy) {
    return Sad(s, ref, pitch, w, h, x, y, dx, dy) + l * VectorBits(dx, dy);
  };
  Vec best;
  double bc = cost(0, 0);
  for (int i = 0; i < npreds; ++i) {
    double c = cost(preds[i].dx, preds[i].dy);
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
      int dx = best.dx + d[0], dy = best.dy + d[1];
      if (dx < -15 || dx > 15 || dy < -15 || dy > 15) continue;
      double c = cost(dx, dy);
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
    int dx = best.dx + d[0], dy = best.dy + d[1];
    if (dx < -15 || dx > 15 || dy < -15 || dy > 15) continue;
    double c = cost(dx, dy);
    if (c < bc) {
      bc = c;
      nb = {dx, dy};
    }
  }
  return nb;
}

uint32_t ListBits(const BitList& bl) {
  uint32_t n = 0;
  for (uint8_t w : bl.widths) n += w;
  return n;
}

// Residue block: the prediction plus the differences, with differences smaller than
// `drop` left out. Fills the block's residue, the reconstruction and returns the bits.
uint32_t ResidueTry(const uint8_t s[64], const uint8_t pred[64], int drop, EncBlock& b, uint8_t rec[64]) {
  for (int k = 0; k < 64; ++k) {
    const int pos = kCoefScan[k];
    const int d = s[pos] - pred[pos];
    b.residue[k] = std::abs(d) < drop ? 0 : d;
  }
  static thread_local BitList bl;
  bl.values.clear();
  bl.widths.clear();
  int32_t decoded[64];
  EncWriteResidue(bl, b.residue, decoded, nullptr);
  for (int k = 0; k < 64; ++k) {
    const int pos = kCoefScan[k];
    rec[pos] = static_cast<uint8_t>(pred[pos] + decoded[k]);
  }
  return ListBits(bl);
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

// Two-colour block: the two colours by a few rounds of two-means, each sample the nearer.
uint32_t PatternTry(const uint8_t s[64], EncBlock& b, uint8_t rec[64]) {
  int lo = 255, hi = 0;
  for (int k = 0; k < 64; ++k) {
    lo = std::min<int>(lo, s[k]);
    hi = std::max<int>(hi, s[k]);
  }
  for (int it = 0; it < 4; ++it) {
    int sum[2] = {}, cnt[2] = {};
    for (int k = 0; k < 64; ++k) {
      const int i = std::abs(s[k] - hi) < std::abs(s[k] - lo) ? 1 : 0;
      sum[i] += s[k];
      ++cnt[i];
    }
    if (cnt[0]) lo = (sum[0] + cnt[0] / 2) / cnt[0];
    if (cnt[1]) hi = (sum[1] + cnt[1] / 2) / cnt[1];
  }
  b.colours[0] = static_cast<uint8_t>(lo);
  b.colours[1] = static_cast<uint8_t>(hi);
  for (int r = 0; r < 8; ++r) {
    uint8_t m = 0;
    for (int j = 0; j < 8; ++j) {
      const int v = s[r * 8 + j];
      const int i = std::abs(v - hi) < std::abs(v - lo) ? 1 : 0;
      m = static_cast<uint8_t>(m | (i << j));
      rec[r * 8 + j] = b.colours[i];
    }
    b.patterns[r] = m;
  }
  return Ssd(s, rec);
}

void PadPlane(const uint8_t* in, int32_t pitch, int32_t w, int32_t h, std::vector<uint8_t>& out, int32_t pw,
              int32_t ph) {
  out.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
  for (int32_t y = 0; y < ph; ++y) {
    const uint8_t* s = in + static_cast<intptr_t>(std::min(y, h - 1)) * pitch;
    uint8_t* d = out.data() + static_cast<size_t>(y) * static_cast<size_t>(pw);
    std::memcpy(d, s, static_cast<size_t>(w));
    if (pw > w) std::memset(d + w, s[w - 1], static_cast<size_t>(pw - w));
  }
}

}  // namespace

int EncQuantiserForQuality(int quality) {
  quality = std::clamp(quality, 0, 100);
  return static_cast<int>(std::lround((100 - quality) * 15 / 100.0));
}

uint32_t EncDecidePlane(const uint8_t* src, int32_t srcPitch, const uint8_t* ref, int32_t refPitch, int32_t w,
                        int32_t h, int q, double lambda, EncBlock* out) {
  const int32_t cols = w / 8, rows = h / 8;
  std::vector<Vec> mv(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  uint32_t fresh = 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      const int32_t x = c * 8, y = r * 8;
      uint8_t s[64];
      int32_t si[64];
      int sum = 0;
      for (int k = 0; k < 64; ++k) {
        s[k] = src[(y + k / 8) * srcPitch + x + k % 8];
        si[k] = s[k];
        sum += s[k];
      }
      EncBlock best;
      double bestJ = 1e30;
      double bestRefJ = 1e30;  // the best choice that uses the reference
      auto consider = [&](const EncBlock& b, uint32_t ssd, double bits) {
        double j = ssd + lambda * bits;
        if (b.type == kSkip || b.type == kMotion || b.type == kInter || b.type == kResidue)
          bestRefJ = std::min(bestRefJ, j);
        if (j < bestJ) {
          bestJ = j;
          best = b;
        }
      };
      uint8_t rec[64];
      bool tryIntra = true;
      if (ref) {
        uint8_t pred[64];
        Fetch(ref, refPitch, w, h, x, y, 0, 0, pred);
        {
          EncBlock b;
          b.type = kSkip;
          consider(b, Ssd(s, pred), kSkipBits);
        }
        if (bestJ <= lambda * kTypeBits) {  // nothing else can be cheaper
          out[r * cols + c] = best;
          continue;
        }
        Vec preds[3];
        int np = 0;
        if (c > 0) preds[np++] = mv[static_cast<size_t>(r * cols + c - 1)];
        if (r > 0) preds[np++] = mv[static_cast<size_t>((r - 1) * cols + c)];
        Vec v = Search(s, ref, refPitch, w, h, x, y, preds, np, lambda);
        mv[static_cast<size_t>(r * cols + c)] = v;
        Fetch(ref, refPitch, w, h, x, y, v.dx, v.dy, pred);
        const double vb = VectorBits(v.dx, v.dy);
        // Intra coding rarely wins where the prediction is closer than the block's own
        // mean: those blocks are not tried with it.
        {
          uint32_t motionSad = 0, activity = 0;
          const int mean = (sum + 32) / 64;
          for (int k = 0; k < 64; ++k) {
            motionSad += static_cast<uint32_t>(std::abs(s[k] - pred[k]));
            activity += static_cast<uint32_t>(std::abs(s[k] - mean));
          }
          tryIntra = motionSad > activity;
        }
        if (v.dx || v.dy) {
          EncBlock b;
          b.type = kMotion;
          b.dx = static_cast<int8_t>(v.dx);
          b.dy = static_cast<int8_t>(v.dy);
          consider(b, Ssd(s, pred), kTypeBits + vb);
        }
        if (bestJ > lambda * (kTypeBits + vb + kInterDcBits + 4)) {
          EncBlock b;
          b.type = kInter;
          b.dx = static_cast<int8_t>(v.dx);
          b.dy = static_cast<int8_t>(v.dy);
          int32_t diff[64];
          for (int k = 0; k < 64; ++k) diff[k] = si[k] - pred[k];
          uint32_t bits = Quantise(diff, 1, q, b);
          Reconstruct(b, 1, pred, rec);
          consider(b, Ssd(s, rec), kTypeBits + vb + kInterDcBits + 4 + bits);
        }
        // Residue: exact differences where few samples change; small ones are dropped
        // first when that is cheaper.
        const int drops[3] = {1, 2 + static_cast<int>(std::sqrt(lambda) / 4), 2 + static_cast<int>(std::sqrt(lambda))};
        for (int drop : drops) {
          if (bestJ <= lambda * (kTypeBits + vb + 10)) break;
          EncBlock b;
          b.type = kResidue;
          b.dx = static_cast<int8_t>(v.dx);
          b.dy = static_cast<int8_t>(v.dy);
          uint32_t bits = ResidueTry(s, pred, drop, b, rec);
          consider(b, Ssd(s, rec), kTypeBits + vb + bits);
        }
      }
      // Fill, intra and raw, each tried only when it can beat the best so far.
      if (bestJ > lambda * (kTypeBits + kColourBits)) {
        EncBlock b;
        b.type = kFill;
        b.colours[0] = static_cast<uint8_t>((sum + 32) / 64);
        std::memset(rec, b.colours[0], 64);
        consider(b, Ssd(s, rec), kTypeBits + kColourBits);
      }
      // Intra DCT; a block whose reconstruction wraps around is retried with its range narrowed.
      for (int attempt = 0; attempt < 2 && tryIntra && bestJ > lambda * (kTypeBits + kIntraDcBits + 4); ++attempt) {
        EncBlock b;
        b.type = kIntra;
        int32_t in[64];
        for (int k = 0; k < 64; ++k) in[k] = attempt ? std::clamp(si[k], 24, 231) : si[k];
        uint32_t bits = Quantise(in, 0, q, b);
        Reconstruct(b, 0, nullptr, rec);
        bool wrapped = false;
        for (int k = 0; k < 64; ++k) wrapped |= std::abs(rec[k] - s[k]) > 96;
        consider(b, Ssd(s, rec), kTypeBits + kIntraDcBits + 4 + bits);
        if (!wrapped) break;
      }
      // Two colours.
      if (bestJ > lambda * (kTypeBits + 2 * kColourBits + 8 * kPatternRowBits)) {
        EncBlock b;
        b.type = kPattern;
        consider(b, PatternTry(s, b, rec), kTypeBits + 2 * kColourBits + 8 * kPatternRowBits);
      }
      // Run-fill: the samples exactly, along the scan with the longest runs.
      if (bestJ > lambda * (kTypeBits + 4 + 4 * (1 + kRunBits + kColourBits))) {
        double bestBits = 1e30;
        int bestScan = 0;
        for (int sc = 0; sc < 16; ++sc) {
          const double bits = RunFillBits(s, sc);
          if (bits < bestBits) {
            bestBits = bits;
            bestScan = sc;
          }
        }
        EncBlock b;
        b.type = kRun;
        b.scan = static_cast<uint8_t>(bestScan);
        std::memcpy(b.colours, s, 64);
        consider(b, 0, kTypeBits + bestBits);
      }
      // Raw samples.
      if (bestJ > lambda * (kTypeBits + 64 * kColourBits)) {
        EncBlock b;
        b.type = kRaw;
        std::memcpy(b.colours, s, 64);
        consider(b, 0, kTypeBits + 64 * kColourBits);
      }
      // Blocks coded without the reference count towards a scene cut; pattern and run-fill
      // blocks often win narrowly on sharp texture that moved, so they count only when the
      // reference clearly does not help.
      if (best.type == kIntra || best.type == kFill || best.type == kRaw ||
          ((best.type == kPattern || best.type == kRun) && (!ref || bestRefJ > 1.5 * bestJ)))
        ++fresh;
      out[r * cols + c] = best;
    }
  return fresh;
}

EncVideoEncoder::EncVideoEncoder(EncMovie& movie, int32_t width, int32_t height, const EncVideoSettings& settings)
    : movie_(movie), width_(width), height_(height), settings_(settings) {
  SetQuantiser(EncQuantiserForQuality(settings.quality));
}

void EncVideoEncoder::SetQuantiser(int q) {
  q_ = std::clamp(q, 0, 15);
  double stepSum = 0;
  for (int n = 1; n < 64; ++n) stepSum += QuantSteps().step[1][q_][n];
  const double step = stepSum / 63;
  lambda_ = 0.15 * step * step;
}

bool EncVideoEncoder::Encode(const EncPicture& pic, std::vector<std::vector<uint8_t>> packets, EncFrameStats* stats) {
  const VeldPlaneSet& m = movie_.Model();
  const int32_t pw[3] = {m.LumaWidth, m.ChromaWidth, m.ChromaWidth};
  const int32_t ph[3] = {m.LumaHeight, m.ChromaHeight, m.ChromaHeight};
  const int32_t vw[3] = {width_, (width_ + 1) / 2, (width_ + 1) / 2};
  const int32_t vh[3] = {height_, (height_ + 1) / 2, (height_ + 1) / 2};
  const uint8_t* in[3] = {pic.y, pic.cb, pic.cr};
  const int32_t pitch[3] = {pic.yPitch, pic.cPitch, pic.cPitch};
  // Plane slots: luma, Cb in slot 3, Cr in slot 2.
  const int slot[3] = {VELD_PLANE_LUMA, VELD_PLANE_SLOT3, VELD_PLANE_SLOT2};
  const int planes = (movie_.MovieFlags() & VELD_OPEN_LUMA_ONLY) ? 1 : 3;  // grayscale movies: luma only
  for (int p = 0; p < planes; ++p) {
    PadPlane(in[p], pitch[p], vw[p], vh[p], src_[p], pw[p], ph[p]);
    blocks_[p].resize(static_cast<size_t>(pw[p] / 8) * static_cast<size_t>(ph[p] / 8));
  }
  // The alpha plane, when the decoder keeps one: same size as luma.
  const bool alpha = m.Sets[0][VELD_PLANE_ALPHA].Present && m.Sets[0][VELD_PLANE_ALPHA].Data;
  const uint8_t* alphaIn = pic.a;
  int32_t alphaPitch = pic.aPitch;
  if (alpha) {
    if (!alphaIn) {
      opaque_.assign(static_cast<size_t>(width_), 255);
      alphaIn = opaque_.data();
      alphaPitch = 0;
    }
    PadPlane(alphaIn, alphaPitch, width_, height_, src_[3], pw[0], ph[0]);
    blocks_[3].resize(blocks_[0].size());
  }
  bool key = frame_ == 0 || sinceKey_ + 1 >= static_cast<uint32_t>(std::max(1, settings_.keyint)) || m.SetCount < 2;
  const VeldPlane* refSet = m.Sets[m.SetCount == 2 ? m.Current : 0];
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t fresh = 0, total = 0;
    for (int p = 0; p < planes; ++p) {
      const VeldPlane& r = refSet[slot[p]];
      fresh += EncDecidePlane(src_[p].data(), pw[p], key ? nullptr : r.Data, r.Pitch, pw[p], ph[p], q_, lambda_,
                              blocks_[p].data());
      total += static_cast<uint32_t>(blocks_[p].size());
      if (p == 0 && !key && settings_.sceneCuts && fresh * 10 > total * 6) break;  // a scene cut
    }
    if (key || !settings_.sceneCuts || fresh * 10 <= total * 6) break;
    key = true;
  }
  if (alpha) {
    const VeldPlane& r = refSet[VELD_PLANE_ALPHA];
    EncDecidePlane(src_[3].data(), pw[0], key ? nullptr : r.Data, r.Pitch, pw[0], ph[0], q_, lambda_,
                   blocks_[3].data());
  }
  EncFrame f;
  f.luma = blocks_[0].data();
  f.slot3 = planes == 3 ? blocks_[1].data() : nullptr;
  f.slot2 = planes == 3 ? blocks_[2].data() : nullptr;
  f.alpha = alpha ? blocks_[3].data() : nullptr;
  if (!movie_.AddFrame(f, key, nullptr, std::move(packets))) return false;
  ++frame_;
  sinceKey_ = key ? 0 : sinceKey_ + 1;
  if (settings_.bitrate) {
    // A one-second buffer drained at the target rate: a fuller buffer coarsens the
    // quantiser, an empty one refines it.
    const double perFrame = settings_.bitrate / std::max(settings_.fps, 1e-3);
    const double bits = static_cast<double>(movie_.LastVideoBytes()) * 8.0;
    bufferBits_ = std::max(0.0, bufferBits_ + bits - perFrame);
    const double fullness = bufferBits_ / settings_.bitrate;
    if (fullness > 0.5 || bits > 4 * perFrame)
      SetQuantiser(q_ + (fullness > 0.8 ? 2 : 1));
    else if (fullness < 0.1 && bits < 0.7 * perFrame)
      SetQuantiser(q_ - 1);
  }
  if (stats) {
    *stats = EncFrameStats{};
    stats->key = key;
    const VeldPlane* set = m.Sets[m.SetCount == 2 ? m.Current : 0];
    for (int p = 0; p < planes; ++p) {
      const VeldPlane& d = set[slot[p]];
      for (int32_t y = 0; y < vh[p]; ++y)
        for (int32_t x = 0; x < vw[p]; ++x) {
          int e = d.Data[y * d.Pitch + x] - in[p][y * pitch[p] + x];
          stats->sse[p] += static_cast<uint64_t>(e * e);
        }
      stats->samples[p] = static_cast<uint64_t>(vw[p]) * static_cast<uint64_t>(vh[p]);
      for (const EncBlock& b : blocks_[p]) ++stats->blockTypes[b.type < 12 ? b.type : 0];
    }
    if (alpha) {
      const VeldPlane& d = set[VELD_PLANE_ALPHA];
      for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
          int e = d.Data[y * d.Pitch + x] - alphaIn[y * alphaPitch + x];
          stats->sse[3] += static_cast<uint64_t>(e * e);
        }
      stats->samples[3] = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
      for (const EncBlock& b : blocks_[3]) ++stats->blockTypes[b.type < 12 ? b.type : 0];
    }
  }
  return true;
}
