// Dequantisation multipliers: 16 intra and 16 inter tables of 64 entries (natural order).
#pragma once
#include <cstdint>

namespace veld::video {

const uint32_t* QuantIntraTable(int q);
const uint32_t* QuantInterTable(int q);

}  // namespace veld::video
