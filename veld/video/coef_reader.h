// Reading DCT coefficients and residues from the plane's bit stream.
#pragma once
#include <cstdint>

#include "veld/bits/bit_reader.h"

namespace veld::video {

// Fills scan indices 1 to 63 of `coef` (natural order; the DC is set by the caller),
// which must hold zeros there on entry.
// Returns false when the block has no coefficient besides the DC.
bool TransformReadCoefficients(BitReader& r, int16_t coef[64]);

// Fills `residue` (by scan index, held wide) with at most value_count + 1 operations.
void TransformReadResidue(BitReader& r, int32_t residue[64], uint32_t value_count);

}  // namespace veld::video
