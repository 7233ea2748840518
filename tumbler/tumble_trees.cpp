#include "tumbler/tumble_trees.h"

namespace veld::tumbler {
namespace {

// Reads a tree structure in pre-order into cells: a 1 bit is an interior cell whose
// 0-branch subtree follows it and whose 1-branch subtree follows that; a 0 bit is a leaf
// whose value leaf(br, index) reads. One more bit ends the tree. The walk keeps its own
// stack, so no tree shape can exhaust the program's. A damaged tree leaves no cells, as a
// half-read one would hold interior cells without their 1-branch.
template <class Leaf>
bool ReadStructure(BitReader& br, Cells& cells, Leaf leaf) {
  struct Open {
    uint32_t cell;
    bool in_one;  // reading its 1-branch subtree
  };
  Open stack[kMaxTreeDepth];
  uint32_t depth = 0;
  for (;;) {
    const uint32_t index = uint32_t(cells.size());
    if (index >= kInterior) break;
    if (br.Bit()) {
      if (depth == kMaxTreeDepth) break;
      cells.push_back(kInterior);
      stack[depth++] = {index, false};
      continue;
    }
    cells.push_back(0);
    cells[index] = leaf(br, index);
    // A finished subtree: go on with the 1-branch of the nearest node still in its
    // 0-branch; nodes whose 1-branch finished are complete.
    while (depth > 0 && stack[depth - 1].in_one) --depth;
    if (depth == 0) {
      br.Bit();  // the closing 0 bit
      return true;
    }
    stack[depth - 1].in_one = true;
    cells[stack[depth - 1].cell] = kInterior | uint32_t(cells.size());
  }
  cells.clear();
  return false;
}

}  // namespace

bool ByteTree::Read(BitReader& br) {
  cells_.clear();
  return ReadStructure(br, cells_, [](BitReader& b, uint32_t) { return b.Get(8); });
}

uint32_t ByteTree::Decode(BitReader& br) const {
  if (cells_.empty()) return 0;
  uint32_t c = 0;
  while (cells_[c] & kInterior) c = br.Bit() ? (cells_[c] & ~kInterior) : c + 1;
  return cells_[c];
}

bool BigTree::Read(BitReader& br, uint32_t fast_bits) {
  cells_.clear();
  fast_.clear();
  if (!br.Bit()) return true;  // absent
  ByteTree low, high;
  if (br.Bit() && !low.Read(br)) return false;
  if (br.Bit() && !high.Read(br)) return false;
  uint32_t escape[3];
  for (uint32_t& e : escape) e = br.Get(16);
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t slot[3] = {kNone, kNone, kNone};
  const bool ok = ReadStructure(br, cells_, [&](BitReader& b, uint32_t index) {
    const uint32_t lo = low.Decode(b);
    const uint32_t hi = high.Decode(b);
    const uint32_t v = (hi << 8) | lo;
    for (int i = 0; i < 3; ++i)
      if (v == escape[i]) {
        slot[i] = index;  // a later leaf with the same escape takes the slot over
        return 0u;
      }
    return v;
  });
  if (!ok) return false;
  // Slots that no leaf took are spare cells that decoding never reaches.
  for (int i = 0; i < 3; ++i) {
    if (slot[i] == kNone) {
      slot[i] = uint32_t(cells_.size());
      cells_.push_back(0);
    }
    cache_[i] = slot[i];
  }
  // The look-up table: the cell reached after up to fast_bits bits, and the bits used.
  fast_bits_ = fast_bits;
  fast_.resize(size_t{1} << fast_bits);
  for (uint32_t pattern = 0; pattern < fast_.size(); ++pattern) {
    uint32_t c = 0, used = 0;
    while ((cells_[c] & kInterior) && used < fast_bits) {
      c = ((pattern >> used) & 1) ? (cells_[c] & ~kInterior) : c + 1;
      ++used;
    }
    fast_[pattern] = {c, used};
  }
  return true;
}

void BigTree::ResetCache() {
  if (cells_.empty()) return;
  for (uint32_t c : cache_) cells_[c] = 0;
}

uint32_t BigTree::Decode(BitReader& br) {
  if (cells_.empty()) return 0;
  const Fast& f = fast_[br.Peek(fast_bits_)];
  br.Skip(f.bits);
  uint32_t c = f.cell;
  while (cells_[c] & kInterior) c = br.Bit() ? (cells_[c] & ~kInterior) : c + 1;
  const uint32_t v = cells_[c];
  if (v != cells_[cache_[0]]) {
    cells_[cache_[2]] = cells_[cache_[1]];
    cells_[cache_[1]] = cells_[cache_[0]];
    cells_[cache_[0]] = v;
  }
  return v;
}

}  // namespace veld::tumbler
