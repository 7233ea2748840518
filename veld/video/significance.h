// The significance list of the transform blocks: the order in which the values of a
// coefficient or residue block are found significant, pass by pass. An entry is a scan index
// times 4 plus its mode: 0 stands for the twenty values from the index (a group of four, then
// four more groups), 1 for the four groups of four from the index, 2 for one group of four
// and 3 for one value. The coefficient and residue readers and writers all grow it by these
// rules.
#pragma once
#include <cstdint>

namespace veld::video {

enum SigMode : uint8_t { kSigSpan = 0, kSigFourGroups = 1, kSigGroup = 2, kSigValue = 3 };

constexpr uint8_t SigEntry(int index, int mode) { return static_cast<uint8_t>(index << 2 | mode); }

// The opening lists: coefficients start with three spans and the values 1 to 3 (the DC value
// is coded apart); residues with three spans and the group at 0.
constexpr uint8_t kCoefficientStart[6] = {SigEntry(4, kSigSpan),  SigEntry(24, kSigSpan),  SigEntry(44, kSigSpan),
                                          SigEntry(1, kSigValue), SigEntry(2, kSigValue), SigEntry(3, kSigValue)};
constexpr uint8_t kResidueStart[4] = {SigEntry(4, kSigSpan), SigEntry(24, kSigSpan), SigEntry(44, kSigSpan),
                                      SigEntry(0, kSigGroup)};

// A significant span at `index`: its first group is coded and the entry stays, in place, as
// the four groups after it.
constexpr uint8_t SpanRest(int index) { return SigEntry(index + 4, kSigFourGroups); }

// Significant four groups at `index`: the entry, in place, becomes the first group, and the
// groups at index + 4, + 8 and + 12 join the back of the list while `tail` is below
// `capacity`.
inline void SplitFourGroups(uint8_t* entries, int at, int index, int& tail, int capacity) {
  entries[at] = SigEntry(index, kSigGroup);
  for (int k = 1; k <= 3 && tail < capacity; ++k) entries[tail++] = SigEntry(index + 4 * k, kSigGroup);
}

}  // namespace veld::video
