// The conversion searches the samples whose conversion back is nearest, rather than applying
// a textbook matrix: the player's arithmetic truncates and has its own biases (neutral chroma
// with luma 16 shows as 0, 1, 0), so a fixed matrix makes flat colours drift by a level or
// two. Per 2x2 square the chroma pair is found by a descent over neighbouring pairs, starting
// at the exact inverse of the player's linear arithmetic; for each pair every pixel takes its
// best luma, found the same way from the least-squares luma.
#include "veld/enc/rgb_to_yuv.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "veld/convert/convert_arith.h"

namespace veld::enc {

namespace {

using veld::convert::kLaneBiasB;
using veld::convert::kLaneBiasG;
using veld::convert::kLaneBiasR;
using veld::convert::kLaneFloor;

// Lane units of one step of each sample (the player's multipliers).
constexpr double kStepY = 64.0 * veld::convert::kLaneYMul / 65536.0;
constexpr double kStepU = 16.0 * veld::convert::kLaneCMul / 65536.0;
constexpr double kStepV = 32.0 * veld::convert::kLaneCMul / 65536.0;

struct Tables {
  int32_t y[256];      // luma term
  int32_t off_r[256];   // red offset by Cr, less the floor
  int32_t off_b[256];   // blue offset by Cb, less the floor
  int32_t u[256], v[256];
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      y[i] = veld::convert::LaneY(i);
      u[i] = veld::convert::LaneU(i);
      v[i] = veld::convert::LaneV(i);
      off_r[i] = 2 * v[i] + kLaneBiasR - kLaneFloor;
      off_b[i] = 5 * u[i] + kLaneBiasB - kLaneFloor;
    }
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

// A channel from its lane sum less the floor: the saturation of the player's 16-bit lanes
// and its clamp at the floor come to a clamp to 0..4095 here.
inline int32_t Channel(int32_t s) { return (s < 0 ? 0 : (s > 4095 ? 4095 : s)) >> 4; }

inline int32_t Sq(int32_t d) { return d * d; }

struct Offsets {
  int32_t r, g, b;
};

inline Offsets OffsetsFor(const Tables& t, int32_t u, int32_t v) {
  return {t.off_r[v], -t.u[u] - t.v[v] + kLaneBiasG - kLaneFloor, t.off_b[u]};
}

inline int32_t PixelError(const Tables& t, int32_t y, const Offsets& o, const int32_t* target) {
  const int32_t l = t.y[y];
  return Sq(Channel(l + o.r) - target[0]) + Sq(Channel(l + o.g) - target[1]) + Sq(Channel(l + o.b) - target[2]);
}

// 1 / (3 x the lane step of luma) in 2^-20 units, for the least-squares luma below.
constexpr int64_t kInvThreeStepsY = static_cast<int64_t>((1 << 20) / (3.0 * kStepY) + 0.5);

// When some channel is far off, the error need not fall steadily towards its least: clamped
// channels leave it flat, and the truncation of the channels makes small dips. The lumas a
// few steps either side and those that put each channel on its target are tried as well.
inline void ProbeChannelLumas(const Tables& t, const Offsets& o, const int32_t* target, int32_t* y, int32_t* e) {
  const int32_t from = std::max(*y - 3, 0), to = std::min(*y + 3, 255);
  int32_t best_y = *y;
  for (int32_t k = from; k <= to; ++k) {
    const int32_t ek = PixelError(t, k, o, target);
    if (ek < *e) {
      *e = ek;
      best_y = k;
    }
  }
  *y = best_y;
  const int32_t offsets[3] = {o.r, o.g, o.b};
  for (int c = 0; c < 3; ++c) {
    const double want = (16.0 * target[c] + 8.0 - offsets[c]) / kStepY;
    const int32_t base = static_cast<int32_t>(std::floor(want));
    for (int32_t k = base; k <= base + 1; ++k) {
      const int32_t yy = std::clamp(k, 0, 255);
      const int32_t ey = PixelError(t, yy, o, target);
      if (ey < *e) {
        *e = ey;
        *y = yy;
      }
    }
  }
}

// The luma with the least error for one pixel under the given chroma offsets: the
// least-squares luma ignoring the clamps, then steps while the error falls; with `probe`
// (for the final choice; the chroma search does without) the wider probes above.
inline int32_t BestLuma(const Tables& t, const Offsets& o, const int32_t* target, int32_t* luma, bool probe) {
  // Three times the wanted luma term: each channel aimed at the middle of its step.
  const int64_t want3 = 16 * (target[0] + target[1] + target[2]) + 24 - o.r - o.g - o.b;
  int32_t y = static_cast<int32_t>((want3 * kInvThreeStepsY + (1 << 19)) >> 20);
  y = std::clamp(y, 0, 255);
  int32_t e = PixelError(t, y, o, target);
  int32_t dir = 0;
  if (y < 255 && PixelError(t, y + 1, o, target) < e)
    dir = 1;
  else if (y > 0 && PixelError(t, y - 1, o, target) < e)
    dir = -1;
  while (dir != 0) {
    const int32_t n = y + dir;
    if (n < 0 || n > 255) break;
    const int32_t en = PixelError(t, n, o, target);
    if (en >= e) break;
    y = n;
    e = en;
  }
  if (probe && e > 3) ProbeChannelLumas(t, o, target, &y, &e);
  *luma = y;
  return e;
}

constexpr int kMaxMoves = 6;  // how far the chroma descent may move from its start

}  // namespace

void EncYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t rgb[3]) {
  const Tables& t = T();
  const Offsets o = OffsetsFor(t, cb, cr);
  const int32_t l = t.y[y];
  rgb[0] = static_cast<uint8_t>(Channel(l + o.r));
  rgb[1] = static_cast<uint8_t>(Channel(l + o.g));
  rgb[2] = static_cast<uint8_t>(Channel(l + o.b));
}

void EncRgbToYuv420(const uint8_t* rgba, int32_t width, int32_t height, size_t rgba_pitch, uint8_t* y_plane,
                    size_t y_pitch, uint8_t* cb_plane, uint8_t* cr_plane, size_t c_pitch) {
  const Tables& t = T();
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  for (int32_t by = 0; by < ch; ++by) {
    for (int32_t bx = 0; bx < cw; ++bx) {
      // The square's distinct colours with their counts (fewer pixels at a right or bottom
      // edge of odd size); flat areas cost one pixel a square.
      int32_t target[4][3], weight[4];
      uint8_t* out[4];
      int which[4];
      int pixels = 0, count = 0;
      double sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy) {
        const int32_t py = 2 * by + dy;
        if (py >= height) break;
        for (int dx = 0; dx < 2; ++dx) {
          const int32_t px = 2 * bx + dx;
          if (px >= width) break;
          const uint8_t* p = rgba + static_cast<size_t>(py) * rgba_pitch + static_cast<size_t>(px) * 4;
          int k = 0;
          while (k < count && (target[k][0] != p[0] || target[k][1] != p[1] || target[k][2] != p[2])) ++k;
          if (k == count) {
            for (int c = 0; c < 3; ++c) target[k][c] = p[c];
            weight[k] = 0;
            ++count;
          }
          ++weight[k];
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          out[pixels] = y_plane + static_cast<size_t>(py) * y_pitch + static_cast<size_t>(px);
          which[pixels++] = k;
        }
      }
      // Exact inverse of the linear part for the square's mean colour, each channel aimed at
      // the middle of its truncation step: with a, b, c the lane sums wanted for R, G and B,
      // a = Y' + 2V', b = Y' - U' - V', c = Y' + 5U' solve to Y' = (5a + 10b + 2c) / 17.
      const double a = 16.0 * sum[0] / pixels + 8.0 + kLaneFloor - kLaneBiasR;
      const double b = 16.0 * sum[1] / pixels + 8.0 + kLaneFloor - kLaneBiasG;
      const double c = 16.0 * sum[2] / pixels + 8.0 + kLaneFloor - kLaneBiasB;
      const double yl = (5.0 * a + 10.0 * b + 2.0 * c) / 17.0;
      const int32_t u0 = std::clamp(static_cast<int32_t>(std::lround((c - yl) / 5.0 / kStepU)), 0, 255);
      const int32_t v0 = std::clamp(static_cast<int32_t>(std::lround((a - yl) / 2.0 / kStepV)), 0, 255);

      // Descent over chroma pairs: move to the best of the four nearest neighbours while it
      // lowers the square's error (diagonal steps happen in two moves; trying the diagonal
      // neighbours as well costs half as much again for very little). Costs already worked
      // out are kept (an abandoned one is only known not to beat the best of its time, which
      // can only have fallen since).
      struct Tried {
        int32_t u, v, cost;
      } tried[3 * kMaxMoves + 5];
      int tried_count = 0;
      auto cost_of = [&](int32_t u, int32_t v, int32_t limit) {
        for (int i = 0; i < tried_count; ++i)
          if (tried[i].u == u && tried[i].v == v) return tried[i].cost;
        const Offsets o = OffsetsFor(t, u, v);
        int32_t e = 0, luma;
        for (int i = 0; i < count && e < limit; ++i) e += weight[i] * BestLuma(t, o, target[i], &luma, false);
        tried[tried_count++] = {u, v, e};
        return e;
      };
      static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      int32_t cu = u0, cv = v0, best = cost_of(u0, v0, INT32_MAX);
      for (int move = 0; move < kMaxMoves && best > 0; ++move) {
        int32_t nu = cu, nv = cv;
        for (int k = 0; k < 4; ++k) {
          const int32_t u = cu + kSteps[k][0], v = cv + kSteps[k][1];
          if (u < 0 || u > 255 || v < 0 || v > 255) continue;
          const int32_t e = cost_of(u, v, best);
          if (e < best) {
            best = e;
            nu = u;
            nv = v;
          }
        }
        if (nu == cu && nv == cv) break;
        cu = nu;
        cv = nv;
      }
      const Offsets o = OffsetsFor(t, cu, cv);
      int32_t luma[4];
      for (int i = 0; i < count; ++i) BestLuma(t, o, target[i], &luma[i], true);
      for (int i = 0; i < pixels; ++i) *out[i] = static_cast<uint8_t>(luma[which[i]]);
      cb_plane[static_cast<size_t>(by) * c_pitch + static_cast<size_t>(bx)] = static_cast<uint8_t>(cu);
      cr_plane[static_cast<size_t>(by) * c_pitch + static_cast<size_t>(bx)] = static_cast<uint8_t>(cv);
    }
  }
}

}  // namespace veld::enc
