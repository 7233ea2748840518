// Colour reduction for 8-bit output: the six-bit colour histogram, the fixed system
// colours, box splitting over the histogram's cells, and the ordering of new entries that
// changes the previous palette as little as possible.
#pragma once
#include <cstdint>
#include <vector>

#include "include/tovutil.h"

namespace input {

// 2^18 cells: red's top six bits in bits 12-17, green's in 6-11, blue's in 0-5.
constexpr uint32_t kHistogramCells = 1u << 18;

inline uint32_t CellOf(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2); }
inline uint32_t CellOfPixel(uint32_t p) { return CellOf((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// The 20 reserved display colours: entries 0-9 and 246-255.
extern const uint8_t kStaticColours[20][3];
void PutStaticColours(uint8_t palette[256][3]);

// One colour of a reduction, in box order.
struct ReducedColour {
  uint8_t r, g, b;
};

// Splits the non-empty cells of the histogram into at most `target` boxes. Progress lines
// go to `message` (when set); a non-zero answer stops with the boxes made so far.
std::vector<ReducedColour> ReduceBoxes(const uint32_t* histogram, int32_t target, TOVMessageCallback message);

// Orders `count` new colours over the `count` old entries they replace, weighted by how
// often each old entry was used: slot_of[j] is the old position that takes new colour j.
void MinimalChange(const uint8_t (*old_colours)[3], const uint64_t* usage, const ReducedColour* new_colours,
                   int32_t count, int32_t* slot_of);

// The whole reduction into palette entries first .. first + size - 1 whose first
// `reserved_start` and last `reserved_end` entries are kept: their colours are taken out of
// the histogram (which is changed), the new colours fill the entries after the reserved
// start. `usage` (256 counts, or null for none) weights the ordering. Returns the number of
// colours written.
int32_t ReduceColours(uint32_t* histogram, uint8_t palette[256][3], int32_t first, int32_t size,
                      int32_t reserved_start, int32_t reserved_end, const uint64_t* usage,
                      TOVMessageCallback message);

}  // namespace input
