// Writing one transform of a block: float fields, band indices, quantised coefficients in
// groups of 8 with shared widths and runs of equal-width groups.
#pragma once
#include <cstdint>

#include "output/audio_model.h"
#include "util/lsb_bit_writer.h"
#include "veld/audio/audio_tables.h"

namespace veld::audio {

// 29-bit float field for x: exponent = bit length of round(|x|), 23-bit mantissa, sign.
uint32_t MakeFloatField(float x);

// Quantises c[2..N-1] into values[2..N-1] with the band indices, zeroing coefficients below
// the hearing threshold (raised by m from the ninth band on). values[0..1] are set to 0.
void QuantiseCoefficients(const BlockLayout& layout, const ModelTables& tables, const float* c, const uint32_t* index,
                          double m, int32_t* values);

// Writes c[0], c[1], the band indices and the quantised values.
void WriteTransform(FixedBitWriter& writer, const BlockLayout& layout, const float* c, const uint32_t* index,
                    const int32_t* values);

}  // namespace veld::audio
