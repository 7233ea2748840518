// Reading one transform's coefficients from a block: two float fields, the band quantiser
// indices and the group-coded quantised coefficients.
#pragma once
#include <cstdint>

#include "veld/audio/audio_bit_reader.h"
#include "veld/audio/audio_tables.h"

namespace veld::audio {

// Value of a 29-bit float field: bits 0-4 exponent p, 5-27 mantissa m, 28 sign; m x 2^(p - 23).
float FloatFieldValue(uint32_t field);

// Fills c[0..N-1] for one transform.
void ReadBlockCoefficients(BlockBitReader& reader, const BlockLayout& layout, float* c);

}  // namespace veld::audio
