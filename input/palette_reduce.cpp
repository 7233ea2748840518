// Colour reduction by box splitting. The histogram's non-empty cells start as one box; a
// box's best split among 512 candidate cubes is worked out once, when the box is made, and
// the box whose split lowers the error most is split next until enough boxes exist.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "input/palette_reduce.h"

namespace input {
namespace {

constexpr int64_t kWeight[3] = {30, 58, 12};

// Sums over cells: count, count x value and count x value^2 per six-bit channel.
struct Sums {
  int64_t n = 0;
  int64_t s[3] = {};
  int64_t q[3] = {};
  void Add(int64_t c, const int v[3]) {
    n += c;
    for (int k = 0; k < 3; ++k) {
      s[k] += c * v[k];
      q[k] += c * v[k] * v[k];
    }
  }
  void Add(const Sums& o) {
    n += o.n;
    for (int k = 0; k < 3; ++k) s[k] += o.s[k], q[k] += o.q[k];
  }
  Sums Minus(const Sums& o) const {
    Sums r;
    r.n = n - o.n;
    for (int k = 0; k < 3; ++k) r.s[k] = s[k] - o.s[k], r.q[k] = q[k] - o.q[k];
    return r;
  }
  // The truncated mean of a channel.
  int64_t Mean(int k) const { return n ? s[k] / n : 0; }
  // Sum of count x weighted squared differences to the truncated mean, exactly:
  // sum c (v - m)^2 = q - 2 m s + m^2 n.
  int64_t Error() const {
    if (n == 0) return 0;
    int64_t e = 0;
    for (int k = 0; k < 3; ++k) {
      const int64_t m = s[k] / n;
      e += kWeight[k] * (q[k] - 2 * m * s[k] + m * m * n);
    }
    return e;
  }
};

inline void Channels(uint32_t cell, int v[3]) {
  v[0] = int(cell >> 12) & 63;
  v[1] = int(cell >> 6) & 63;
  v[2] = int(cell) & 63;
}

struct Box {
  uint32_t lo = 0, hi = 0;  // its cells: [lo, hi) of the cell list
  Sums sums;
  int64_t error = 0;
  bool exact = false;       // a cell of a split 1- or 2-cell box: shown at its own colour
  // The best split, worked out when the box is made.
  int64_t lowering = 0;
  int32_t candidate = 0;
};

inline bool Inside(uint32_t cell, int32_t candidate) {
  const int v = candidate & 63;
  int c[3];
  Channels(cell, c);
  const int rl = (candidate & 64) ? 63 : v, gl = (candidate & 128) ? 63 : v, bl = (candidate & 256) ? 63 : v;
  return c[0] <= rl && c[1] <= gl && c[2] <= bl;
}

class Reducer {
 public:
  Reducer(const uint32_t* histogram) : histogram_(histogram) {
    for (uint32_t i = 0; i < kHistogramCells; ++i)
      if (histogram[i]) cells_.push_back(i);
    scratch_.resize(cells_.size());
  }
  bool Empty() const { return cells_.empty(); }
  uint32_t Count() const { return uint32_t(cells_.size()); }

  Box Make(uint32_t lo, uint32_t hi) const {
    Box b;
    b.lo = lo;
    b.hi = hi;
    for (uint32_t i = lo; i < hi; ++i) {
      int v[3];
      Channels(cells_[i], v);
      b.sums.Add(histogram_[cells_[i]], v);
    }
    b.error = b.sums.Error();
    BestSplit(&b);
    return b;
  }

  // The candidate with the smallest total error of its two parts, the first on ties.
  void BestSplit(Box* b) const {
    const uint32_t cells = b->hi - b->lo;
    if (b->exact || cells <= 1) {
      b->lowering = 0;
      return;
    }
    if (cells == 2) {
      b->lowering = b->error;  // both cells exactly: error 0
      return;
    }
    // For each lift combination the smallest threshold at which a cell falls inside, so
    // that a prefix over the threshold gives every candidate's inside part.
    std::array<std::array<Sums, 64>, 8> at{};
    for (uint32_t i = b->lo; i < b->hi; ++i) {
      int v[3];
      Channels(cells_[i], v);
      const int64_t c = histogram_[cells_[i]];
      for (int lift = 0; lift < 8; ++lift) {
        int need = 0;
        for (int k = 0; k < 3; ++k)
          if (!(lift & (1 << k))) need = std::max(need, v[k]);
        at[size_t(lift)][size_t(need)].Add(c, v);
      }
    }
    int64_t best = -1;
    int32_t best_candidate = 0;
    for (int lift = 0; lift < 8; ++lift) {
      Sums inside;
      for (int v = 0; v < 64; ++v) {
        inside.Add(at[size_t(lift)][size_t(v)]);
        const int64_t total = inside.Error() + b->sums.Minus(inside).Error();
        const int32_t candidate = lift * 64 + v;
        if (best < 0 || total < best) best = total, best_candidate = candidate;
      }
    }
    b->lowering = b->error - best;
    b->candidate = best_candidate;
  }

  // Splits box `at` of `boxes`: the first part takes its place, the second is appended.
  void Split(std::vector<Box>* boxes, size_t at) {
    Box b = (*boxes)[at];
    uint32_t mid;
    if (b.hi - b.lo == 2) {
      mid = b.lo + 1;
    } else {
      // Stable partition: both parts keep the ascending cell order.
      uint32_t in = b.lo, out = 0;
      for (uint32_t i = b.lo; i < b.hi; ++i) {
        if (Inside(cells_[i], b.candidate)) cells_[in++] = cells_[i];
        else scratch_[out++] = cells_[i];
      }
      std::memcpy(&cells_[in], scratch_.data(), size_t(out) * sizeof(uint32_t));
      mid = in;
    }
    const bool exact = b.hi - b.lo == 2;
    Box first = MakeOf(b.lo, mid, exact);
    Box second = MakeOf(mid, b.hi, exact);
    (*boxes)[at] = first;
    boxes->push_back(second);
  }

  ReducedColour ColourOf(const Box& b) const {
    if (b.exact) {
      int v[3];
      Channels(cells_[b.lo], v);
      auto up = [](int x) { return uint8_t((x * 255 + 31) / 63); };
      return {up(v[0]), up(v[1]), up(v[2])};
    }
    return {uint8_t(b.sums.Mean(0) * 4), uint8_t(b.sums.Mean(1) * 4), uint8_t(b.sums.Mean(2) * 4)};
  }

 private:
  Box MakeOf(uint32_t lo, uint32_t hi, bool exact) const {
    if (!exact) return Make(lo, hi);
    Box b;
    b.lo = lo;
    b.hi = hi;
    b.exact = true;
    int v[3];
    Channels(cells_[lo], v);
    b.sums.Add(histogram_[cells_[lo]], v);
    b.error = 0;
    b.lowering = 0;
    return b;
  }

  const uint32_t* histogram_;
  std::vector<uint32_t> cells_;  // non-empty cells, grouped by box
  std::vector<uint32_t> scratch_;
};

}  // namespace

std::vector<ReducedColour> ReduceBoxes(const uint32_t* histogram, int32_t target, TOVMessageCallback message) {
  std::vector<ReducedColour> colours;
  if (target <= 0) return colours;
  Reducer r(histogram);
  if (r.Empty()) return colours;
  std::vector<Box> boxes;
  boxes.reserve(size_t(target) + 1);
  boxes.push_back(r.Make(0, r.Count()));
  int32_t splits = 0;
  while (boxes.size() < size_t(target)) {
    size_t best = 0;
    for (size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].lowering > boxes[best].lowering) best = i;
    if (boxes[best].lowering <= 0) break;
    if (message) {
      char text[64];
      std::snprintf(text, sizeof text, "Reducing the number of colors (%i%%)...", int(100 * splits / target + 1));
      if (message(text, splits == 0 ? TOV_MSG_FIRST : TOV_MSG_STATUS) != 0) break;
    }
    r.Split(&boxes, best);
    ++splits;
  }
  colours.reserve(boxes.size());
  for (const Box& b : boxes) colours.push_back(r.ColourOf(b));
  return colours;
}

int32_t ReduceColours(uint32_t* histogram, uint8_t palette[256][3], int32_t first, int32_t size,
                      int32_t reserved_start, int32_t reserved_end, const uint64_t* usage,
                      TOVMessageCallback message) {
  first = std::clamp(first, 0, 255);
  size = std::clamp(size, 0, 256 - first);
  reserved_start = std::clamp(reserved_start, 0, size);
  reserved_end = std::clamp(reserved_end, 0, size - reserved_start);
  for (int32_t i = 0; i < reserved_start; ++i) {
    const uint8_t* c = palette[first + i];
    histogram[CellOf(c[0], c[1], c[2])] = 0;
  }
  for (int32_t i = 0; i < reserved_end; ++i) {
    const uint8_t* c = palette[first + size - 1 - i];
    histogram[CellOf(c[0], c[1], c[2])] = 0;
  }
  const int32_t target = size - reserved_start - reserved_end;
  const std::vector<ReducedColour> colours = ReduceBoxes(histogram, target, message);
  const int32_t n = int32_t(std::min<size_t>(colours.size(), size_t(std::max(target, 0))));
  if (n == 0) return 0;
  const int32_t start = first + reserved_start;
  std::vector<int32_t> slot_of(static_cast<size_t>(n));
  if (message) message("Minimizing palette changes...", TOV_MSG_FIRST);
  uint64_t used[256] = {};
  if (usage)
    for (int32_t i = 0; i < n; ++i) used[i] = usage[start + i];
  MinimalChange(&palette[start], used, colours.data(), n, slot_of.data());
  for (int32_t j = 0; j < n; ++j) {
    uint8_t* e = palette[start + slot_of[size_t(j)]];
    e[0] = colours[size_t(j)].r;
    e[1] = colours[size_t(j)].g;
    e[2] = colours[size_t(j)].b;
  }
  return n;
}

}  // namespace input
