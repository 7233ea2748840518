// The trees of Tumbler streams. A byte tree has 8-bit leaves; a big tree has 16-bit leaves
// coded through a low-byte and a high-byte tree, and three cache slots: leaves that stand
// for the three most recent values decoded from the tree.
#pragma once
#include <cstdint>
#include <vector>

#include "tumbler/tumble_bits.h"
#include "tumbler/util_allocator.h"

namespace veld::tumbler {

// The deepest tree a stream may hold; deeper ones are damaged.
constexpr uint32_t kMaxTreeDepth = 64;

// Cells in pre-order: an interior cell holds kInterior and the index of its 1-branch child
// (its 0-branch child follows it); a leaf holds its value.
using Cells = std::vector<uint32_t, UtilAllocator<uint32_t>>;
constexpr uint32_t kInterior = 0x80000000u;

class ByteTree {
 public:
  // Reads the tree structure (pre-order, 8-bit leaves, a final 0 bit). False when damaged.
  bool Read(BitReader& br);
  void Clear() { cells_.clear(); }
  bool Present() const { return !cells_.empty(); }
  // The next value; 0 from an absent tree.
  uint32_t Decode(BitReader& br) const;

 private:
  Cells cells_;
};

class BigTree {
 public:
  // Reads a big tree: its present bit, its byte trees, escapes and structure. False when
  // damaged. fast_bits: bits of the look-up table (12, or 10 for the block-type tree).
  bool Read(BitReader& br, uint32_t fast_bits);
  bool Present() const { return !cells_.empty(); }
  // Sets the three cache entries to 0 (at the start of every frame's video).
  void ResetCache();
  // The next value; 0 from an absent tree.
  uint32_t Decode(BitReader& br);

 private:
  struct Fast {
    uint32_t cell;
    uint32_t bits;
  };
  Cells cells_;
  uint32_t cache_[3] = {};  // the cells of the three cache slots
  std::vector<Fast, UtilAllocator<Fast>> fast_;
  uint32_t fast_bits_ = 0;
};

}  // namespace veld::tumbler
