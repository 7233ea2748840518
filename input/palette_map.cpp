// Source pixels to palette entries for 8-bit output: sources of 8 bits or fewer through an
// index remap table, deeper ones through a nearest-colour cache over six-bit colours. Both
// search the palette range written last and are rebuilt only when a palette changed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "input/gfile_internal.h"
#include "input/palette_reduce.h"

namespace input {
namespace {

// The range the remap and the nearest colour search.
void RangeOf(const PaletteState& p, int32_t* first, int32_t* end) {
  *first = std::clamp(p.range_first, 0, 255);
  *end = int32_t(std::clamp<int64_t>(int64_t(p.range_first) + p.range_size, *first + 1, 256));
}

void BuildRemap(GFile* g, PaletteState& p) {
  int32_t first, end;
  RangeOf(p, &first, &end);
  if (p.remap_valid && p.remap_first == first && p.remap_size == end - first &&
      std::memcmp(p.remap_source, g->source_palette, sizeof p.remap_source) == 0 &&
      std::memcmp(p.remap_palette, g->palette, sizeof p.remap_palette) == 0)
    return;
  for (int32_t j = 0; j < 256; ++j) {
    const uint8_t* c = g->source_palette[j];
    int32_t best = first;
    int64_t best_cost = -1;
    for (int32_t e = first; e < end; ++e) {
      const uint8_t* q = g->palette[e];
      const int32_t dr = int32_t(c[0]) - q[0], dg = int32_t(c[1]) - q[1], db = int32_t(c[2]) - q[2];
      const int32_t d = dr * dr + dg * dg + db * db;
      if (d == 0) {  // an equal colour ends the search, whatever the index distance
        best = e;
        break;
      }
      const int64_t cost = int64_t(d) * 256 + std::abs(j - e);
      if (best_cost < 0 || cost < best_cost) best = e, best_cost = cost;
    }
    p.remap[j] = uint8_t(best);
  }
  std::memcpy(p.remap_source, g->source_palette, sizeof p.remap_source);
  std::memcpy(p.remap_palette, g->palette, sizeof p.remap_palette);
  p.remap_first = first;
  p.remap_size = end - first;
  p.remap_valid = true;
}

void CheckCache(GFile* g, PaletteState& p) {
  int32_t first, end;
  RangeOf(p, &first, &end);
  if (p.cache_valid && p.cache_first == first && p.cache_size == end - first &&
      std::memcmp(p.cache_palette, g->palette, sizeof p.cache_palette) == 0)
    return;
  p.cache.assign(kHistogramCells, 0);
  std::memcpy(p.cache_palette, g->palette, sizeof p.cache_palette);
  p.cache_first = first;
  p.cache_size = end - first;
  p.cache_valid = true;
}

// The entry nearest to a six-bit colour: the first smallest sum of squared differences.
uint8_t Nearest(const GFile* g, const PaletteState& p, uint32_t cell) {
  const int32_t r = int32_t(cell >> 12) & 63, gr = int32_t(cell >> 6) & 63, b = int32_t(cell) & 63;
  int32_t best = p.cache_first, best_d = -1;
  for (int32_t e = p.cache_first; e < p.cache_first + p.cache_size; ++e) {
    const int32_t dr = r - (g->palette[e][0] >> 2), dg = gr - (g->palette[e][1] >> 2), db = b - (g->palette[e][2] >> 2);
    const int32_t d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best = e;
      best_d = d;
      if (d == 0) break;
    }
  }
  return uint8_t(best);
}

uint8_t NearestEntry(GFile* g, uint32_t pixel) {
  PaletteState& p = State(g)->palette;
  const uint32_t cell = CellOfPixel(pixel);
  uint16_t& slot = p.cache[cell];
  if (slot == 0) slot = uint16_t(256 + Nearest(g, p, cell));
  return uint8_t(slot - 256);
}

}  // namespace

void Deliver8(GFile* g) {
  GFileState* s = State(g);
  PaletteState& p = s->palette;
  const WindowView v = ViewOf(g);
  const int32_t ww = g->window_width, wh = g->window_height;
  if (v.black) return;  // the frame buffer keeps index 0 where nothing is written
  const Frame32& f = *v.frame;
  const Frame8& idx = s->source_index;
  const bool indexed = s->working_depth <= 8 && idx.width == f.width && idx.height == f.height &&
                       idx.pixels.size() == f.pixels.size();
  if (indexed && !p.direct) BuildRemap(g, p);
  if (!indexed) CheckCache(g, p);
  for (int32_t r = 0; r < v.visible_height; ++r) {
    const int32_t out_y = v.dy + r, in_y = v.y + r;
    if (out_y < 0 || out_y >= wh) break;
    if (in_y < 0 || in_y >= f.height) continue;
    uint8_t* dst = g->frame_buffer + size_t(out_y) * size_t(g->frame_pitch);
    const size_t row = size_t(in_y) * size_t(f.width);
    for (int32_t c = 0; c < v.visible_width; ++c) {
      const int32_t out_x = v.dx + c, in_x = v.x + c;
      if (out_x >= ww) break;
      if (in_x < 0 || in_x >= f.width) continue;
      if (indexed) {
        const uint8_t j = idx.pixels[row + size_t(in_x)];
        dst[out_x] = p.direct ? j : p.remap[j];
      } else {
        dst[out_x] = NearestEntry(g, f.pixels[row + size_t(in_x)]);
      }
    }
  }
}

}  // namespace input
