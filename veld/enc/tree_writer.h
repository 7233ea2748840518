// Code-tree writer: chooses a table and symbol map for a set of symbol frequencies,
// transmits them as the decoder's tree reader expects, and writes symbols.
#pragma once
#include <cstdint>

#include "veld/enc/bit_writer.h"

namespace veld::enc {

struct EncTree {
  uint8_t table = 0;
  uint8_t map[16];      // code index -> value
  uint8_t index_of[16];  // value -> code index
};

// Best table and map for the frequencies; with rng, a random valid choice instead.
EncTree EncChooseTree(const uint32_t freq[16], EncRng* rng);

// A tree with a given table and map (map must be a permutation; table 0 needs identity).
EncTree EncMakeTree(int table, const uint8_t map[16]);

// Writes the tree: table number, then the cheapest list (explicit or merge); with rng
// any list that yields the map.
void EncWriteTree(BitWriter& w, const EncTree& tree, EncRng* rng);

// Bits the tree's list takes when written (cheapest form).
uint32_t EncTreeCost(const EncTree& tree);

void EncWriteSymbol(BitWriter& w, const EncTree& tree, uint32_t value);
uint32_t EncSymbolLength(const EncTree& tree, uint32_t value);

}  // namespace veld::enc
