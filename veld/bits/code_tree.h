// Code trees: one of the sixteen code tables plus a transmitted symbol map.
#pragma once
#include <cstdint>

#include "veld/bits/bit_reader.h"

struct CodeTree {
  uint8_t table;       // 0 to 15
  uint8_t map[16];     // code index -> delivered value
  uint8_t bits;        // the table's longest code
  uint8_t lookup[128]; // next `bits` bits -> length << 4 | map[code index]
};

// Reads a tree (table number, then an explicit or a merge list) and builds its lookup.
void ReadCodeTree(BitReader& r, CodeTree* tree);

namespace veld::bits {

// Builds a tree's lookup array from its table number and map.
void CodeTreeBuild(CodeTree* tree);

}  // namespace veld::bits

inline uint32_t DecodeSymbol(BitReader& r, const CodeTree& tree) {
  uint32_t e = tree.lookup[PeekBits(r, tree.bits)];
  SkipBits(r, e >> 4);
  return e & 15u;
}
