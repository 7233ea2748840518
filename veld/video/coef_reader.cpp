#include "veld/video/coef_reader.h"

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

// One coefficient pass: ListPass with the value read made branch-free. A value of the
// pass with `bits` magnitude bits is bits + 1 bits: the magnitude below 2^bits, then the
// sign; with bits 0 it is the sign alone. A flag bit and the value after it take at most
// 16 bits, so one refill covers both; whether the value was there (flag 0) only decides
// how many bits are consumed and whether the coefficient is written.
inline void CoefficientPass(BitReader& r, SigList& l, int16_t coef[64], uint32_t bits) {
  const uint32_t len = bits + 1, low = (1u << bits) - 1u;
  const int32_t top = 1 << bits;
  // Signed value of the bits after the flag bit in x.
  auto value_after_flag = [&](uint32_t x) {
    const uint32_t y = x >> 1;
    const int32_t m = static_cast<int32_t>(y & low) + top;
    return static_cast<int16_t>(((y >> bits) & 1u) ? -m : m);
  };
  // A group of four: per position a flag (1: deferred in front of the list, 0: its value
  // follows).
  auto group = [&](int s) {
    for (int k = s; k < s + 4; ++k) {
      BitReaderFill(r);
      const uint32_t x = static_cast<uint32_t>(r.buf);
      const uint32_t deferred = x & 1u;
      int16_t& c = coef[kCoefScan[k]];
      c = deferred ? c : value_after_flag(x);
      const int push = static_cast<int>(deferred) & (l.head > 0);
      l.e[push ? l.head - 1 : 128] = SigEntry(k, kSigValue);
      l.head -= push;
      SkipBits(r, deferred ? 1u : 1u + len);
    }
  };
  const int from = l.head;
  int keep = from;
  for (int i = from; i < l.tail;) {
    BitReaderFill(r);
    const uint32_t e = l.e[i];
    const uint32_t x = static_cast<uint32_t>(r.buf);
    const uint32_t flag = x & 1u;
    if (!flag || (e & 3) == kSigValue) {
      // The common cases without a branch on the flag: a 0 keeps the entry; a 1 on a
      // single coefficient is followed by its value and drops the entry.
      int16_t& c = coef[kCoefScan[e >> 2]];
      c = flag ? value_after_flag(x) : c;
      l.e[keep] = static_cast<uint8_t>(e);
      keep += 1 - static_cast<int>(flag);
      SkipBits(r, flag ? 1u + len : 1u);
      ++i;
      continue;
    }
    SkipBits(r, 1);
    const int s = static_cast<int>(e >> 2);
    switch (e & 3) {
      case kSigSpan:
        l.e[i] = SpanRest(s);
        group(s);
        break;  // the same entry is examined again
      case kSigFourGroups:
        SplitFourGroups(l.e, i, s, l.tail, 128);
        break;  // the same entry is examined again
      default:
        ++i;
        group(s);
        break;
    }
  }
  l.tail = keep;
}

}  // namespace

bool veld::video::TransformReadCoefficients(BitReader& in, int16_t coef[64]) {
  BitReader r = in;  // reader state in locals while the block is read
  uint32_t b = ReadBits(r, 4);
  if (b == 0) {
    in = r;
    return false;
  }
  SigList l;
  for (uint8_t v : kCoefficientStart) l.e[l.tail++] = v;
  for (int bits = static_cast<int>(b) - 1; bits >= 0; --bits) CoefficientPass(r, l, coef, static_cast<uint32_t>(bits));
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
