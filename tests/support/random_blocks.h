// Random block decisions for round trips, fuzz seeds and benchmarks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "veld/enc/bit_writer.h"
#include "veld/enc/plane_writer.h"
#include "veld/video/video_levels.h"

namespace enctest {

inline void RandomCoefficients(veld::enc::EncRng& rng, veld::enc::EncBlock& b, bool extremes) {
  int n = static_cast<int>(rng.Below(12));
  for (int i = 0; i < n; ++i) {
    int k = 1 + static_cast<int>(rng.Below(63));
    int32_t v = static_cast<int32_t>(rng.Below(64)) - 32;
    if (extremes && rng.Below(4) == 0) v = rng.Below(2) ? 32767 : -32767;
    else if (rng.Below(8) == 0) v = static_cast<int32_t>(rng.Below(4001)) - 2000;
    b.coef[k] = static_cast<int16_t>(v);
  }
}

// Weights of block types 0 to 11 (index = type).
struct Mix {
  uint32_t w[12];
};
inline const Mix kUniform = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
// Mostly skip, motion, residue and inter blocks, as in frames between key frames.
inline const Mix kRealistic = {{600, 10, 120, 10, 100, 20, 30, 80, 10, 5, 0, 0}};
// Key frames: intra blocks with some fills, runs, patterns and scaled blocks.
inline const Mix kKeyframe = {{0, 40, 0, 30, 0, 600, 150, 0, 60, 20, 0, 0}};

inline uint8_t PickType(veld::enc::EncRng& rng, const Mix& mix) {
  uint32_t total = 0;
  for (uint32_t x : mix.w) total += x;
  uint32_t r = rng.Below(total);
  for (uint8_t t = 0; t < 12; ++t) {
    if (r < mix.w[t]) return t;
    r -= mix.w[t];
  }
  return 0;
}

inline void RandomBlock(veld::enc::EncRng& rng, veld::enc::EncBlock& b, uint8_t type, bool extremes) {
  b = veld::enc::EncBlock{};
  b.type = type;
  b.dx = static_cast<int8_t>(static_cast<int32_t>(rng.Below(31)) - 15);
  b.dy = static_cast<int8_t>(static_cast<int32_t>(rng.Below(31)) - 15);
  b.scan = static_cast<uint8_t>(rng.Below(16));
  b.q = static_cast<uint8_t>(rng.Below(16));
  using namespace veld::video;
  static const uint8_t kSubs[] = {kBlockRun,  kBlockIntra, kBlockFill,    kBlockPattern, kBlockRaw, kBlockRun,
                                  kBlockIntra, kBlockFill, kBlockPattern, kBlockRaw,     0,         11};
  b.sub = kSubs[rng.Below(sizeof(kSubs))];
  if (type == kBlockInter)
    b.dc = static_cast<uint16_t>(static_cast<int32_t>(rng.Below(2047)) - 1023);
  else
    b.dc = static_cast<uint16_t>(rng.Below(2048));
  RandomCoefficients(rng, b, extremes);
  int nres = static_cast<int>(rng.Below(10));
  for (int i = 0; i < nres; ++i) {
    int32_t v = static_cast<int32_t>(rng.Below(511)) - 255;
    if (rng.Below(2)) v /= 16;
    b.residue[rng.Below(64)] = v;
  }
  // Colours with some repetition so run fills get both kinds of runs.
  uint8_t palette[4];
  for (auto& p : palette) p = static_cast<uint8_t>(rng.Next());
  bool smooth = rng.Below(2) == 0;
  for (int k = 0; k < 64; ++k)
    b.colours[k] = smooth ? palette[(k / 5 + rng.Below(2)) & 3] : static_cast<uint8_t>(rng.Next());
  for (auto& p : b.patterns) p = static_cast<uint8_t>(rng.Next());
}

// A grid of decisions for a w x h plane. Scaled blocks on even rows are normally kept
// inside the plane and repeated on the odd row below; with `edges` they may also sit at
// the right or bottom edge, and odd rows may hold scaled types anywhere.
inline std::vector<veld::enc::EncBlock> RandomPlane(veld::enc::EncRng& rng, int32_t w, int32_t h, const Mix& mix, bool extremes,
                                         bool edges) {
  const int32_t cols = w / 8, rows = h / 8;
  std::vector<veld::enc::EncBlock> g(static_cast<size_t>(cols * rows));
  std::vector<uint8_t> scaled_above(static_cast<size_t>(cols), 0);
  for (int32_t r = 0; r < rows; ++r) {
    bool odd = (r & 1) != 0;
    std::vector<uint8_t> scaled_here(static_cast<size_t>(cols), 0);
    for (int32_t c = 0; c < cols;) {
      veld::enc::EncBlock& b = g[static_cast<size_t>(r * cols + c)];
      if (odd && scaled_above[static_cast<size_t>(c)]) {
        RandomBlock(rng, b, 1, extremes);
        c += 2;
        continue;
      }
      uint8_t t = PickType(rng, mix);
      if (t == 1) {
        bool fits = c + 1 < cols && r + 1 < rows;
        if (odd ? !edges : !(fits || edges)) t = 0;
      }
      RandomBlock(rng, b, t, extremes);
      if (t == 1) {
        if (!odd) scaled_here[static_cast<size_t>(c)] = 1;
        c += 2;
      } else {
        ++c;
      }
    }
    scaled_above = scaled_here;
  }
  return g;
}

}  // namespace enctest
