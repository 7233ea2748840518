// Coefficient and residue coders: given values, produce the bits the decoder's list
// readers consume.
#pragma once
#include <cstdint>

#include "veld/enc/bit_writer.h"

namespace veld::enc {

// Writes scan indices 1 to 63 of coef (by scan index; magnitudes at most 32767).
void EncWriteCoefficients(BitList& out, const int16_t coef[64]);
// The number of bits EncWriteCoefficients writes.
uint32_t EncCoefficientBits(const int16_t coef[64]);

// Writes the 7-bit value count and the residue (by scan index, magnitudes at most 255).
// The decoder stops after 128 operations, so a residue that needs more is cut short;
// `decoded` receives what the decoder will produce. With rng the value count may be
// larger than needed (the decoder then reads every pass to the end).
void EncWriteResidue(BitList& out, const int32_t residue[64], int32_t decoded[64], EncRng* rng);

// The number of bits EncWriteResidue writes (without rng), and what the decoder produces.
uint32_t EncResidueBits(const int32_t residue[64], int32_t decoded[64]);

// Operations the residue needs in full.
uint32_t EncResidueOperations(const int32_t residue[64]);

}  // namespace veld::enc
