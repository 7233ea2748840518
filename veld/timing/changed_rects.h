// Dirty rectangles of a decoded frame, from its map of changed 16x16 blocks.
#pragma once
#include <cstdint>

namespace veld::timing {

// The changed-block map of a decoded frame.
struct BlockMapView {
  const uint8_t* cells;    // one byte per 16x16 block, row by row; non-zero where it changed
  int32_t columns, rows;   // blocks per row, rows of blocks
  int32_t width, height;   // the frame's size in pixels
};

constexpr int32_t kMostDirtyRects = 8;

// The bounding box of the changed blocks, split (into at most kMostDirtyRects rectangles) where a cut removes unchanged area unless `whole_stretch` (the caller stretches by an
// integer factor and blits one box), ordered top to bottom, then left to right, scaled by the
// display option in bits 28-30 of `copy_flags` and clipped to out_width x out_height. Writes
// x, y, width, height of each and returns the count (0 when nothing changed).
int32_t ComputeDirtyRects(const BlockMapView& map, bool whole_stretch, uint32_t copy_flags, int32_t out_width,
                          int32_t out_height, int32_t rects[kMostDirtyRects][4]);

}  // namespace veld::timing
