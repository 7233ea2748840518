// The palette side of a GFile delivering 8-bit frames: the look-ahead analysis input, the
// alternation of kept entries, the index remap table and the nearest-colour cache.
#pragma once
#include <cstdint>
#include <vector>

#include "include/tovutil.h"

namespace input {

// A source frame's palette indices, beside its 32-bit colours, while the frame stays at 8
// bits or fewer.
struct Frame8 {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  void Resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h), 0);
  }
};

// The colour reduction method of an 8-bit record (open flags bits 0-2, less 1).
inline int32_t MethodOf(const GFile* g) { return int32_t(g->flags & GFILE_PIXEL_FORMAT_MASK) - 1; }

struct PaletteState {
  GFile* analysis = nullptr;   // the look-ahead input, open while palettes are computed
  bool final = false;          // the current palette serves to the end of the source
  bool started = false;        // a palette was made since the open or reset
  int32_t alternation = 0;     // which of the two ranges the next palette takes
  int32_t range_first = 0;     // the range written last
  int32_t range_size = 256;
  bool direct = false;         // the source's own palette, rows copied unchanged

  // As an analysis input: a frame fetched but not yet counted.
  bool pending = false;
  bool pending_palette_changed = false;
  std::vector<uint32_t> histogram;

  // Index remap for sources of 8 bits or fewer, rebuilt when either palette changed.
  bool remap_valid = false;
  uint8_t remap[256] = {};
  uint8_t remap_source[256][3] = {};
  uint8_t remap_palette[256][3] = {};
  int32_t remap_first = 0, remap_size = 0;

  // Nearest colour for deeper sources: 256 + entry per 18-bit colour once known, kept until
  // the palette changes.
  bool cache_valid = false;
  std::vector<uint16_t> cache;
  uint8_t cache_palette[256][3] = {};
  int32_t cache_first = 0, cache_size = 0;

  PaletteState() = default;
  PaletteState(const PaletteState&) = delete;
  PaletteState& operator=(const PaletteState&) = delete;
  ~PaletteState();
  // Back to the state after the open: closes the analysis input.
  void Reset();
};

}  // namespace input
