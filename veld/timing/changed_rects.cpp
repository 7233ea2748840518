// Dirty rectangles of the decoded frame: the bounding box of the changed 16x16 blocks,
// split (at most into 8 rectangles) where a cut removes unchanged area, ordered top to
// bottom, then left to right, and scaled to the output size of the last copy.
#include <algorithm>

#include "veld/timing/changed_rects.h"
#include "veld/timing/timing.h"

namespace veld::timing {
namespace {

struct Rect {
  int32_t x, y, w, h;  // pixels of the file's size; x and y are multiples of 16
  bool Empty() const { return w <= 0 || h <= 0; }
  int64_t Area() const { return Empty() ? 0 : int64_t(w) * h; }
};

struct Map : BlockMapView {
  // The bounding rectangle of the changed blocks inside `r` (empty when none changed).
  Rect Bound(const Rect& r) const {
    const int32_t bx0 = r.x / 16, by0 = r.y / 16;
    const int32_t bx1 = std::min(columns, (r.x + r.w + 15) / 16);
    const int32_t by1 = std::min(rows, (r.y + r.h + 15) / 16);
    int32_t x0 = bx1, y0 = by1, x1 = bx0 - 1, y1 = by0 - 1;
    for (int32_t by = by0; by < by1; ++by) {
      const uint8_t* row = cells + size_t(by) * columns;
      for (int32_t bx = bx0; bx < bx1; ++bx) {
        if (!row[bx]) continue;
        x0 = std::min(x0, bx);
        x1 = std::max(x1, bx);
        y0 = std::min(y0, by);
        y1 = std::max(y1, by);
      }
    }
    if (x1 < x0) return Rect{0, 0, 0, 0};
    const int32_t px = x0 * 16, py = y0 * 16;
    return Rect{px, py, std::min((x1 + 1) * 16, width) - px, std::min((y1 + 1) * 16, height) - py};
  }
};

struct Candidate {
  int64_t saving = 0;
  Rect a{}, b{};
};

// The better of the left/right and top/bottom cuts (left/right on ties).
Candidate BestCut(const Map& map, const Rect& r) {
  Candidate best;
  if (r.w >= 32) {
    const int32_t left = (r.w / 2 + 15) / 16 * 16;
    Candidate c;
    c.a = map.Bound(Rect{r.x, r.y, left, r.h});
    c.b = map.Bound(Rect{r.x + left, r.y, r.w - left, r.h});
    c.saving = r.Area() - c.a.Area() - c.b.Area();
    if (c.saving > best.saving) best = c;
  }
  if (r.h >= 32) {
    const int32_t top = (r.h / 2 + 15) / 16 * 16;
    Candidate c;
    c.a = map.Bound(Rect{r.x, r.y, r.w, top});
    c.b = map.Bound(Rect{r.x, r.y + top, r.w, r.h - top});
    c.saving = r.Area() - c.a.Area() - c.b.Area();
    if (c.saving > best.saving) best = c;
  }
  return best;
}

}  // namespace

int32_t ComputeDirtyRects(const BlockMapView& view, bool whole_stretch, uint32_t copy_flags, int32_t out_width,
                          int32_t out_height, int32_t dirty[kMostDirtyRects][4]) {
  const Map map{view};
  if (!map.cells || map.columns <= 0 || map.rows <= 0) return 0;
  Rect rects[kMostDirtyRects];
  Candidate cuts[kMostDirtyRects];
  int count = 0;
  const Rect all = map.Bound(Rect{0, 0, map.columns * 16, map.rows * 16});
  if (all.Empty()) return 0;
  rects[count++] = all;
  if (!whole_stretch) {
    cuts[0] = BestCut(map, all);
    while (count < kMostDirtyRects) {
      int pick = -1;
      for (int i = 0; i < count; ++i)
        if (cuts[i].saving > 0 && (pick < 0 || cuts[i].saving > cuts[pick].saving)) pick = i;
      if (pick < 0) break;
      const Candidate c = cuts[pick];
      // A part without changed blocks disappears.
      const Rect parts[2] = {c.a, c.b};
      int slot = pick;
      for (const Rect& part : parts) {
        if (part.Empty()) continue;
        if (slot < 0) slot = count++;
        rects[slot] = part;
        cuts[slot] = BestCut(map, part);
        slot = -1;
      }
      if (slot == pick) {  // both parts empty (cannot happen with a non-empty rectangle)
        rects[pick] = rects[--count];
        cuts[pick] = cuts[count];
      }
    }
  }
  // Top edge, then left edge (insertion sort of at most 8).
  for (int i = 1; i < count; ++i) {
    const Rect r = rects[i];
    int j = i;
    for (; j > 0 && (rects[j - 1].y > r.y || (rects[j - 1].y == r.y && rects[j - 1].x > r.x)); --j)
      rects[j] = rects[j - 1];
    rects[j] = r;
  }
  const uint32_t option = (copy_flags & VELD_OPEN_DOUBLING) >> 28;
  const bool double_y = option == 1 || option == 2 || option == 4 || option == 5;
  const bool double_x = option == 3 || option == 4 || option == 5;
  int out = 0;
  for (int i = 0; i < count; ++i) {
    Rect r = rects[i];
    if (double_x) r.x *= 2, r.w *= 2;
    if (double_y) r.y *= 2, r.h *= 2;
    r.w = std::min(r.x + r.w, out_width) - r.x;
    r.h = std::min(r.y + r.h, out_height) - r.y;
    if (r.Empty()) continue;
    dirty[out][0] = r.x;
    dirty[out][1] = r.y;
    dirty[out][2] = r.w;
    dirty[out][3] = r.h;
    ++out;
  }
  return out;
}

}  // namespace veld::timing

static_assert(veld::timing::kMostDirtyRects == VELD_DIRTY_RECTS, "the movie holds every dirty rectangle");

extern "C" int32_t VeldChangedRects(uint32_t flags, VeldMovie* m) {
  if (!m) return 0;
  if (flags & VELD_BLIT_STRETCH_FRACTION) return 0;
  if (m->SkipThisBlit && !((flags | m->EffectiveFlags) & VELD_OPEN_DRAW_LATE)) return 0;
  if (m->DirtyRectCount == -1) {
    const veld::timing::BlockMapView map{m->BlockMap, int32_t(m->BlockColumns), int32_t((m->FileHeight + 15) / 16),
                                         int32_t(m->FileWidth), int32_t(m->FileHeight)};
    m->DirtyRectCount = veld::timing::ComputeDirtyRects(map, (flags & VELD_BLIT_STRETCH_WHOLE) != 0, m->LastCopyFlags,
                                                        m->OutWidth, m->OutHeight, m->DirtyRects);
  }
  return m->DirtyRectCount;
}
