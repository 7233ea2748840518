// Minimal palette change: new colours are laid over the old entries so that the pixels of
// the previous frame move as little as possible. Two greedy matchings are built, one
// walking the new colours and one walking the old entries; the cheaper one is kept.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "input/palette_reduce.h"

namespace input {
namespace {

// A candidate pair's key: smaller weighted distance, then larger usage, then smaller
// distance, then the smaller difference of the two positions.
struct Key {
  uint64_t weighted;
  uint64_t usage;
  uint32_t distance;
  uint32_t shift;
  bool Better(const Key& o) const {
    if (weighted != o.weighted) return weighted < o.weighted;
    if (usage != o.usage) return usage > o.usage;
    if (distance != o.distance) return distance < o.distance;
    return shift < o.shift;
  }
};

}  // namespace

void MinimalChange(const uint8_t (*old_colours)[3], const uint64_t* usage, const ReducedColour* new_colours,
                   int32_t count, int32_t* slot_of) {
  if (count <= 0) return;
  const size_t n = size_t(count);
  // 100 x the distance of the 8-bit colours, rounded: at most 44167, so 16 bits hold it.
  std::vector<uint16_t> dist(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const int dr = int(old_colours[i][0]) - new_colours[j].r;
      const int dg = int(old_colours[i][1]) - new_colours[j].g;
      const int db = int(old_colours[i][2]) - new_colours[j].b;
      dist[i * n + j] = uint16_t(std::lround(100.0 * std::sqrt(double(dr * dr + dg * dg + db * db))));
    }
  auto key = [&](size_t i, size_t j) {
    const uint64_t u = usage ? usage[i] : 0;
    const uint32_t d = dist[i * n + j];
    return Key{u * d, u, d, uint32_t(std::abs(int64_t(i) - int64_t(j)))};
  };

  // One: each new colour in box order takes its best free old entry.
  std::vector<int32_t> one(n, -1);  // new colour -> old entry
  {
    std::vector<bool> taken(n, false);
    for (size_t j = 0; j < n; ++j) {
      size_t best = n;
      Key best_key{};
      for (size_t i = 0; i < n; ++i) {
        if (taken[i]) continue;
        const Key k = key(i, j);
        if (best == n || k.Better(best_key)) best = i, best_key = k;
      }
      taken[best] = true;
      one[j] = int32_t(best);
    }
  }
  // Two: each old entry in palette order takes its best free new colour.
  std::vector<int32_t> two(n, -1);
  {
    std::vector<bool> taken(n, false);
    for (size_t i = 0; i < n; ++i) {
      size_t best = n;
      Key best_key{};
      for (size_t j = 0; j < n; ++j) {
        if (taken[j]) continue;
        const Key k = key(i, j);
        if (best == n || k.Better(best_key)) best = j, best_key = k;
      }
      taken[best] = true;
      two[best] = int32_t(i);
    }
  }
  auto cost = [&](const std::vector<int32_t>& m) {
    uint64_t c = 0;
    for (size_t j = 0; j < n; ++j) {
      const size_t i = size_t(m[j]);
      c += (usage ? usage[i] : 0) * dist[i * n + j];
    }
    return c;
  };
  const std::vector<int32_t>& chosen = cost(one) < cost(two) ? one : two;
  for (size_t j = 0; j < n; ++j) slot_of[j] = chosen[j];
}

}  // namespace input
