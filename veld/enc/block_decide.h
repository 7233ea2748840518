// Block decisions: for each 8x8 block of a plane the encoder picks skip, fill, two-colour
// pattern, run-fill, raw, intra DCT, motion copy, motion plus residue or inter DCT, and for
// 16x16 areas the scaled fill, pattern, run-fill, raw or intra blocks, by the lowest cost
// (squared error plus a Lagrange multiplier times the estimated bits). Transform blocks
// may take a quantiser next to the frame's where that costs less.
#pragma once
#include <cstdint>

#include "veld/enc/plane_writer.h"

namespace veld::enc {

struct EncPlaneJob {
  const uint8_t* src = nullptr;  // the picture's plane, w x h
  int32_t src_pitch = 0;
  const uint8_t* ref = nullptr;  // the decoder's previous plane (null: a key frame)
  int32_t ref_pitch = 0;
  int32_t w = 0, h = 0;          // multiples of 8
  int q = 4;                     // the frame's quantiser index
  double lambda = 1.0;
  bool scaled = true;            // try 16x16 scaled blocks
  bool block_quantiser = true;    // try the neighbouring quantisers on transform blocks
};

// Decides block rows [row0, row1) (row0 even) into out, a (w/8) x (h/8) grid. Rows are
// decided in pairs, so that scaled blocks never cross row0 or row1. Returns the count of
// blocks coded without the reference.
uint32_t EncDecideRows(const EncPlaneJob& job, int32_t row0, int32_t row1, EncBlock* out);

// The mean orthonormal amplitude of one step of inter quantiser q, to tie the Lagrange
// multiplier to the quantiser.
double EncQuantiserStep(int q);

}  // namespace veld::enc
