// Plane writer: turns block decisions into the bits of one plane, exactly as the plane
// decoder reads them, and updates a model of the destination plane as the decoder will.
#pragma once
#include <cstdint>

#include "veld/enc/bit_writer.h"
#include "veld/format/veld_types.h"

namespace veld::enc {

// One 8x8 block decision (for a scaled block on an even row: the 16x16 block starting
// here; the next column's decision is not used).
struct EncBlock {
  uint8_t type = 0;    // a video::BlockType (10 and 11 draw nothing)
  uint8_t sub = 0;     // scaled sub-type: run, intra, fill, pattern or raw (others draw nothing)
  int8_t dx = 0, dy = 0;  // motion offset, -15 to 15
  uint8_t scan = 0;    // run-fill scan pattern 0 to 15
  uint8_t q = 0;       // quantiser index 0 to 15
  uint16_t dc = 0;     // intra DC (0 to 2047 at the start of a refill) or inter DC
  int16_t coef[64] = {};     // by scan index; index 0 unused (the DC is `dc`)
  int32_t residue[64] = {};  // by scan index, -255 to 255
  uint8_t colours[64] = {};  // fill: [0]; pattern: c0, c1; run and raw: samples row by row
  uint8_t patterns[8] = {};
};

struct EncPlaneOptions {
  uint32_t seed = 0;  // 0: cheapest choices; otherwise random valid choices (for testing)
};

// Writes one plane (width and height multiples of 8; blocks is a (width/8) x (height/8)
// grid, row by row) and pads it to a whole word. dst/ref/map/count follow the decoder:
// dst and ref may be the same plane. stream_sizes are the decoder's stream buffer sizes.
// Returns false when the decisions cannot be coded (nothing usable is written then).
bool EncWritePlane(BitWriter& out, const EncBlock* blocks, int32_t width, int32_t height,
                   uint8_t* dst, const uint8_t* ref, int32_t pitch, uint8_t* map, int32_t map_stride,
                   int32_t cell_step, const uint32_t stream_sizes[VELD_STREAM_COUNT], uint32_t movie_flags,
                   const EncPlaneOptions& options, uint32_t* out_count);

// The colour the decoder shows for a wanted colour (the older revisions cannot code 0).
uint8_t EncColourShown(uint8_t c, uint32_t movie_flags);

}  // namespace veld::enc
