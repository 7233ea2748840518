// Position orders used by the block coders.
#pragma once
#include <cstdint>

namespace veld::video {

// Coefficient and residue scan: scan index k -> natural position (row x 8 + column).
extern const uint8_t kCoefScan[64];

// The sixteen run-fill scan patterns: kRunScan[p][i] is the i-th position filled.
extern const uint8_t kRunScan[16][64];

}  // namespace veld::video
