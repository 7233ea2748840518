// Decoding a frame's video payload into planes.
//
// Damaged payloads. The decoder reports no errors, but it never reads or writes outside
// its buffers, whatever the payload holds:
//  - The bit reader knows where the frame's data ends; bits past that end read as 0.
//    Length words that point past the end make the following planes start at the end.
//  - A value-stream refill whose count exceeds the stream's buffer stops the plane.
//  - A block that needs a value from a closed or used-up stream stops the plane.
//  - Stopping a plane leaves its remaining blocks untouched; the frame goes on with the
//    next plane where a length word says it starts, else at the reader's end position.
//  - A run fill whose runs pass 64 positions is cut at position 64; the block ends there.
//  - Motion sources are clamped into the reference plane (per axis).
//  - Significance lists are fixed arrays that no input can overflow.
//  - A scaled block at the right or bottom edge writes only the part inside the plane
//    and marks only map cells that exist.
//  - Explicit code-tree lists that name a value twice still fill exactly 16 entries.
//  - Block types 10 to 15 and scaled sub-types other than 3, 5, 6, 8, 9 draw nothing.
//  - A block map narrower than the luma plane needs makes the call decode nothing.
#pragma once
#include <cstdint>

#include "veld/format/veld_types.h"

extern "C" {

// Decodes alpha (when the header has it and the movie wants it), luma and the two chroma
// planes into the set that becomes current. The block map has block_columns cells per
// row and ceil(LumaHeight / 16) rows. Returns the count of unchanged areas.
uint32_t DecodeVideoPayload(VeldPlaneSet* planes, uint8_t* block_map, int32_t block_columns,
                            const uint8_t* payload, const uint8_t* payload_end, int32_t keyframe,
                            VeldStreamBuffers* streams, uint32_t movie_flags, uint32_t header_flags);

// Decodes one plane (width and height multiples of 8, pitch >= width). `ref` may equal
// `dst`. cell_step is 1 for luma and alpha, 2 for chroma. Returns the end position of the
// plane's bits (never past payload_end) and stores the count of skipped unmarked blocks.
const uint8_t* DecodePlane(const uint8_t* payload, const uint8_t* payload_end, uint8_t* dst,
                           const uint8_t* ref, int32_t width, int32_t height, int32_t pitch,
                           uint8_t* block_map, int32_t map_stride, int32_t cell_step,
                           VeldStreamBuffers* streams, uint32_t movie_flags, uint32_t* out_count);

}

namespace veld::video {

// Sizes of the nine stream buffers for a movie of the given output width.
void StreamBufferSizes(int32_t out_width, uint32_t sizes[VELD_STREAM_COUNT]);

// Count-field width of stream `index` (0 to 8) for a plane of width w.
int CountFieldWidth(int index, int32_t w);

// The block map as a plane's 8x8 blocks mark it: one map cell covers 16x16 luma pixels, so
// two block columns and two block rows of luma or alpha (cell_step 1) and one of chroma
// (cell_step 2) share a cell.
inline int32_t MapCell(int32_t column, int32_t cell_step) {
  return static_cast<int32_t>(static_cast<uint32_t>(column * cell_step) >> 1);  // both are never negative
}
// The map cells a row of `columns` blocks reaches.
inline int32_t MapCells(int32_t columns, int32_t cell_step) { return (columns * cell_step + 1) / 2; }
// A scaled block covers block columns `column` and `column` + 1: it marks both their cells,
// the second only where it exists.
inline void MarkScaledBlock(uint8_t* map_row, int32_t column, int32_t cell_step, int32_t cells) {
  map_row[MapCell(column, cell_step)] = 1;
  const int32_t second = MapCell(column + 1, cell_step);
  if (second < cells) map_row[second] = 1;
}
// True when the map row moves on after block row `row`.
inline bool MapRowDone(int32_t row, int32_t cell_step) { return cell_step == 2 || (row & 1); }

// Colour value mapping of the older revisions.
inline uint8_t MapOldColour(uint32_t v) {
  return static_cast<uint8_t>(v < 128 ? v + 128 : (v == 128 ? 128 : 256 - v));
}

}  // namespace veld::video
