// The video writers' bit writer, the bit lists of block rows and the writer's generator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/lsb_bit_writer.h"

namespace veld::enc {

// The video writers' bit writer.
using BitWriter = GrowingBitWriter;

// Raw bit fields recorded for later output (the bits of one block row).
struct BitList {
  BitWriter bits;
  void Put(uint32_t v, uint32_t n) { bits.Put(v, n); }
  void PutBit(uint32_t b) { Put(b & 1u, 1); }
  void WriteTo(BitWriter& w) const { w.Append(bits); }
};

// Small deterministic generator for the writer's choices.
struct EncRng {
  uint64_t s;
  explicit EncRng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 11);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

}  // namespace veld::enc
