#include "veld/video/coef_reader.h"

#include <array>
#include <cstring>
#include <utility>

#include "veld/video/scan_tables.h"
#include "veld/video/significance.h"

using namespace veld::video;

namespace {

// The significance list (see significance.h). New mode-3
// entries go in front, new mode-2 entries at the back. Entries are only ever created by
// the fixed opening entries (at most 3 mode-0/1 and 9 mode-2 entries, each fronting at
// most 4 entries), so any input needs fewer than 64 slots on either side of the start.
struct SigList {
  uint8_t e[129];  // e[128] takes the writes that a full list drops
  int head = 64, tail = 64;
};

// One pass from the current first to the current last entry. `value(s)` reads the
// value of scan index s and returns false to stop decoding at once.
template <class Value>
inline bool ListPass(BitReader& r, SigList& l, Value&& value) {
  auto group = [&](int s) {
    if (PeekBits(r, 4) == 15u && l.head >= 4) {  // common case: all four deferred
      SkipBits(r, 4);
      for (int k = s; k < s + 4; ++k) l.e[--l.head] = SigEntry(k, kSigValue);
      return true;
    }
    for (int k = s; k < s + 4; ++k) {
      if (ReadBit(r)) {
        if (l.head > 0) l.e[--l.head] = SigEntry(k, kSigValue);
      } else if (!value(k)) {
        return false;
      }
    }
    return true;
  };
  // Entries that leave the list are dropped on the way, so that later passes do not
  // step over them; the rest keep their order. Entries put in front during this pass
  // land before `from` and are first visited by the next pass.
  const int from = l.head;
  int keep = from;
  for (int i = from; i < l.tail;) {
    const uint32_t e = l.e[i];
    if (!ReadBit(r)) {
      l.e[keep++] = static_cast<uint8_t>(e);
      ++i;
      continue;
    }
    const int s = static_cast<int>(e >> 2);
    switch (e & 3) {
      case kSigSpan:
        l.e[i] = SpanRest(s);
        if (!group(s)) return false;
        break;  // the same entry is examined again
      case kSigFourGroups:
        SplitFourGroups(l.e, i, s, l.tail, 128);
        break;  // the same entry is examined again
      case kSigGroup:
        ++i;
        if (!group(s)) return false;
        break;
      default:
        ++i;
        if (!value(s)) return false;
        break;
    }
  }
  l.tail = keep;
  return true;
}

// Coefficient reading keeps the significance list in two arrays. Each pass reads the
// entries of one array and writes the entries that stay into the other, so a run of
// entries whose flags are all 0 moves with one block copy, found by counting the zero
// bits.
//
// Layout of both arrays: entries a pass puts in front go down from kFront, the entries
// it keeps go up from kFront. The list can never hold more than 63 single-coefficient
// entries plus the 15 that the fixed opening entries make (three mode-0 entries, each
// giving one mode-1 entry and three more mode-2 entries), so both sides stay far inside;
// the last 32 bytes let a copy of up to 31 entries be one fixed-size move.
constexpr int kFront = 80;
constexpr int kListBytes = kFront + 96 + 32;

// The groups at 4, 8 and 12 as the bytes of a word: the three entries that significant
// four groups at scan index 0 put at the back of the list.
constexpr uint32_t kFourGroupsRest = SigEntry(4, kSigGroup) | SigEntry(8, kSigGroup) << 8 |
                                     static_cast<uint32_t>(SigEntry(12, kSigGroup)) << 16;

inline uint32_t LowZeros(uint32_t x) { return static_cast<uint32_t>(__builtin_ctz(x | 0x80000000u)); }

// A whole group of four in one look-up, for the passes whose values are short: the
// next 4 x (kBits + 2) bits after the group's flag -> a 32-bit entry (the larger table
// then stays 16 KB, which leaves room in the first-level cache) with the bits used with
// the flag in bits 0-7 (the shift takes them as they are), the four values as 3-bit
// fields (0 at a deferred position) in bits 8-19, the mask of the deferred positions
// (position k in bit k) in bits 20-23 and their count in bits 24-26.
template <uint32_t kBits>
constexpr std::array<uint32_t, 1u << (4 * (kBits + 2))> BuildGroupTable() {
  std::array<uint32_t, 1u << (4 * (kBits + 2))> t{};
  for (uint32_t x = 0; x < t.size(); ++x) {
    uint32_t at = 0, entry = 0, count = 0, mask = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      if ((x >> at) & 1u) {
        ++count;
        mask |= 1u << k;
        at += 1;
        continue;
      }
      const uint32_t y = x >> (at + 1);
      const int32_t m = static_cast<int32_t>(y & ((1u << kBits) - 1u)) + (1 << kBits);
      const int32_t v = ((y >> kBits) & 1u) ? -m : m;
      entry |= (static_cast<uint32_t>(v) & 7u) << (8 + 3 * k);
      at += kBits + 2;
    }
    t[x] = (at + 1) | entry | mask << 20 | count << 24;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kGroupSign = BuildGroupTable<0>();     // values +-1
constexpr std::array<uint32_t, 4096> kGroupShort = BuildGroupTable<1>();   // values +-2, +-3

// The value at position k of a group entry.
inline int16_t GroupValue(uint32_t t, int k) {
  return static_cast<int16_t>(static_cast<int32_t>(t << (21 - 3 * k)) >> 29);
}

// The deferred entries of a group (base scan index 0) as they sit in memory in front of
// the list: per mask, four bytes, the first deferred position in the last byte, the
// next below it (bytes below the deferred ones are 0).
constexpr std::array<std::array<uint8_t, 4>, 16> BuildPushTable() {
  std::array<std::array<uint8_t, 4>, 16> t{};
  for (uint32_t mask = 0; mask < 16; ++mask) {
    int at = 3;
    for (uint32_t k = 0; k < 4; ++k)
      if (mask >> k & 1u) t[mask][static_cast<size_t>(at--)] = SigEntry(static_cast<int>(k), kSigValue);
  }
  return t;
}

constexpr std::array<std::array<uint8_t, 4>, 16> kGroupPush = BuildPushTable();

// One pass over cur[head, tail): entries that stay go to nxt from kFront up, new
// single-coefficient entries to nxt from kFront down; head and tail then give nxt's list.
// kBits is the pass's magnitude bit count when it is known at compile time (0 or 1, the
// common passes), else -1 and `bits` gives it.
template <int kBits>
inline void CoefficientPass(BitReader& r, uint8_t* cur, uint8_t* nxt, int& head, int& tail, int16_t coef[64],
                            uint32_t bits) {
  if (kBits >= 0) bits = static_cast<uint32_t>(kBits);
  // A value of this pass is bits + 1 bits after its flag: the magnitude below 2^bits,
  // then the sign (with bits 0 the sign alone).
  const uint32_t len = bits + 1, low = (1u << bits) - 1u;
  const int32_t top = 1 << bits;
  auto value_after_flag = [&](uint32_t x) {
    const uint32_t y = x >> 1;
    const int32_t m = static_cast<int32_t>(y & low) + top;
    return static_cast<int16_t>(((y >> bits) & 1u) ? -m : m);
  };
  int keep = kFront, front = kFront;
  // The last pass (bits 0) leaves no list behind: what it would keep or defer is dropped.
  constexpr bool kLast = kBits == 0;
  // A group of four: per position a flag (1: deferred in front of the list, 0: its
  // value follows). The short-value passes take the group in one look-up.
  auto group = [&](int s, uint32_t flag_bits) {
    if constexpr (kBits == 0 || kBits == 1) {
      // flag_bits holds the flag and at least 31 bits after it: enough for the group.
      // The bits after the flag, masked in place, times 2 are the entry's byte offset.
      const auto* table = reinterpret_cast<const uint8_t*>(kBits == 0 ? kGroupSign.data() : kGroupShort.data());
      constexpr uint32_t kIndexBits = ((1u << (4 * kBits + 8)) - 1u) << 1;
      uint32_t t;
      std::memcpy(&t, table + (flag_bits & kIndexBits) * 2u, 4);
      SkipBits(r, t & 0xFFu);
      for (int k = 0; k < 4; ++k) coef[kCoefScan[s + k]] = GroupValue(t, k);
      if (!kLast) {
        // The deferred entries as one word: the same scan index added to every byte.
        uint32_t push;
        std::memcpy(&push, kGroupPush[(t >> 20) & 15u].data(), 4);
        push += static_cast<uint32_t>(s << 2) * 0x01010101u;
        std::memcpy(nxt + front - 4, &push, 4);  // below the deferred ones: harmless
        front -= static_cast<int>(t >> 24);
      }
      return;
    }
    (void)flag_bits;
    SkipBits(r, 1);
    BitReaderFill(r);
    if ((r.buf & 15u) == 15u) {  // all four deferred
      SkipBits(r, 4);
      for (int k = s; k < s + 4; ++k) nxt[--front] = SigEntry(k, kSigValue);
      return;
    }
    for (int k = s; k < s + 4; ++k) {
      BitReaderFill(r);
      const uint32_t x = static_cast<uint32_t>(r.buf);
      const uint32_t deferred = x & 1u;
      int16_t& c = coef[kCoefScan[k]];
      c = deferred ? c : value_after_flag(x);
      nxt[front - 1] = SigEntry(k, kSigValue);
      front -= static_cast<int>(deferred);
      SkipBits(r, deferred ? 1u : 1u + len);
    }
  };
  // The short-value passes refill between a run and the entry after it: the shift that
  // puts the new bytes in place then waits only for the run's length, not for the bits
  // of the last group. A run starts with at least 56 - 13 bits in hand (the longest
  // group with its flag), enough for the 31 flags it looks at. The other passes refill
  // before each run.
  constexpr bool kRefillAfterRun = kBits >= 0;
  if (kRefillAfterRun) BitReaderRefill(r);
  int end = tail;
  for (int i = head; i < end;) {
    // The entries that stay, as many as there are 0 flags (perhaps none), move at once;
    // then, unless the list or the 31 looked at ran out, a 1 flag follows.
    // The run's length goes straight into the shift: the end of the list, met once a
    // pass, is a branch of its own.
    if (!kRefillAfterRun) BitReaderRefill(r);
    const int n = static_cast<int>(LowZeros(static_cast<uint32_t>(r.buf)));
    if (!kLast) std::memcpy(nxt + keep, cur + i, 32);
    if (n >= end - i) {  // the rest of the list stays
      if (!kLast) keep += end - i;
      SkipBits(r, static_cast<uint32_t>(end - i));
      break;
    }
    if (!kLast) keep += n;
    i += n;
    SkipBits(r, static_cast<uint32_t>(n));
    if (kRefillAfterRun) BitReaderRefill(r);
    if (n == 31) continue;  // 31 zeros: the flag after them is not known yet
    // At least 56 bits were there (after the run, or before it with at most 30 zeros
    // taken): the flag and the longest value or group are in hand.
    const uint32_t x = static_cast<uint32_t>(r.buf);
    const uint32_t e = cur[i];
    const int s = static_cast<int>(e >> 2);
    switch (e & 3) {
      case kSigValue:  // a single coefficient: its value, and the entry leaves the list
        coef[kCoefScan[s]] = value_after_flag(x);
        SkipBits(r, 1 + len);
        ++i;
        break;
      case kSigSpan:
        cur[i] = SpanRest(s);
        group(s, x);
        break;  // the same entry is examined again
      case kSigFourGroups:
        SkipBits(r, 1);
        // As SplitFourGroups, with the three groups that join the back written as one word
        // (the arrays have room for every entry a block can make, see kListBytes; the
        // fourth byte lands past the list).
        cur[i] = SigEntry(s, kSigGroup);
        {
          const uint32_t rest = static_cast<uint32_t>(s << 2) * 0x010101u + kFourGroupsRest;
          std::memcpy(cur + end, &rest, 4);
          end += 3;
        }
        break;  // the same entry is examined again
      default:
        ++i;
        group(s, x);
        break;
    }
  }
  head = front;
  tail = keep;
}

}  // namespace

bool veld::video::TransformReadCoefficients(BitReader& in, int16_t coef[64]) {
  BitReader r = in;  // reader state in locals while the block is read
  const uint32_t b = ReadBits(r, 4);
  if (b == 0) {
    in = r;
    return false;
  }
  alignas(32) uint8_t list_a[kListBytes], list_b[kListBytes];
  uint8_t* cur = list_a;
  uint8_t* nxt = list_b;
  int head = kFront, tail = kFront;
  for (uint8_t v : kCoefficientStart) cur[tail++] = v;
  for (uint32_t bits = b - 1; bits >= 2; --bits) {
    CoefficientPass<-1>(r, cur, nxt, head, tail, coef, bits);
    std::swap(cur, nxt);
  }
  if (b >= 2) {
    CoefficientPass<1>(r, cur, nxt, head, tail, coef, 1);
    std::swap(cur, nxt);
  }
  CoefficientPass<0>(r, cur, nxt, head, tail, coef, 0);
  in = r;
  return true;
}

namespace {

inline void ReadResidue(BitReader& r, int32_t residue[64], uint32_t value_count) {
  uint32_t e = ReadBits(r, 3);
  int32_t mask = 1 << e;
  SigList l;
  for (uint8_t v : kResidueStart) l.e[l.tail++] = v;
  uint8_t nonzero[64];
  int nonzero_count = 0;
  uint32_t ops = 0;
  const uint32_t limit = value_count + 1;
  for (; mask >= 1; mask >>= 1) {
    for (int k = 0; k < nonzero_count; ++k) {
      if (ReadBit(r)) {
        int32_t& v = residue[nonzero[k]];
        v += v >= 0 ? mask : -mask;
        if (++ops == limit) return;
      }
    }
    bool go = ListPass(r, l, [&](int s) {
      residue[s] = ReadBit(r) ? -mask : mask;
      if (nonzero_count < 64) nonzero[nonzero_count++] = static_cast<uint8_t>(s);
      return ++ops < limit;
    });
    if (!go) return;
  }
}

}  // namespace

void veld::video::TransformReadResidue(BitReader& in, int32_t residue[64], uint32_t value_count) {
  BitReader r = in;  // reader state in locals while the block is read
  ReadResidue(r, residue, value_count);
  in = r;
}
