#include "veld/enc/coef_writer.h"

#include <algorithm>
#include <cstring>

#include "veld/video/significance.h"

namespace veld::enc {

namespace {

using namespace veld::video;

// Index of the highest set bit of |v|, -1 for 0.
int Level(int32_t v) {
  const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
  return m ? 31 - __builtin_clz(m) : -1;
}

// Set bits of m (at most 32 bits), without relying on a popcount instruction.
uint32_t Ones(uint32_t m) {
  m = m - ((m >> 1) & 0x55555555u);
  m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
  return (((m + (m >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// Mirror of the decoder's significance list (see veld/video/significance.h); coded entries
// are left in place as 0.
struct SigList {
  uint8_t e[128];
  int head = 64, tail = 64;
};

// Levels of the values still to code (-1: zero or coded), with the maximum of each
// aligned group of four kept up to date, since the list asks for maxima over whole groups.
struct Levels {
  int lvl[64];
  int group[16];
  void Init() {
    for (int g = 0; g < 16; ++g)
      group[g] = std::max(std::max(lvl[4 * g], lvl[4 * g + 1]), std::max(lvl[4 * g + 2], lvl[4 * g + 3]));
  }
  void Clear(int k) {
    lvl[k] = -1;
    const int g = k >> 2;
    group[g] = std::max(std::max(lvl[4 * g], lvl[4 * g + 1]), std::max(lvl[4 * g + 2], lvl[4 * g + 3]));
  }
  // Maximum over [from, from + count): count is 1 or a multiple of 4 from an aligned start.
  int Max(int from, int count) const {
    if (count == 1) return lvl[from];
    int m = -1;
    for (int g = from >> 2; g < (from + count) >> 2 && g < 16; ++g) m = std::max(m, group[g]);
    return m;
  }
};

// One pass at level `bits`; value(k) writes the value of k and returns false to stop.
template <class Out, class Value>
bool ListPass(Out& out, SigList& l, Levels& lv, int bits, Value&& value) {
  auto group = [&](int s) {
    for (int k = s; k < s + 4; ++k) {
      if (lv.lvl[k] < bits) {
        out.PutBit(1);
        l.e[--l.head] = SigEntry(k, kSigValue);
      } else {
        out.PutBit(0);
        lv.Clear(k);
        if (!value(k)) return false;
      }
    }
    return true;
  };
  for (int i = l.head; i < l.tail;) {
    uint32_t e = l.e[i];
    if (e == 0) {
      ++i;
      continue;
    }
    int s = static_cast<int>(e >> 2);
    int mode = static_cast<int>(e & 3);
    int span = mode == kSigSpan ? 20 : mode == kSigFourGroups ? 16 : mode == kSigGroup ? 4 : 1;
    bool sig = lv.Max(s, span) >= bits;
    out.PutBit(sig ? 1 : 0);
    if (!sig) {
      ++i;
      continue;
    }
    switch (mode) {
      case kSigSpan:
        l.e[i] = SpanRest(s);
        if (!group(s)) return false;
        break;
      case kSigFourGroups:
        SplitFourGroups(l.e, i, s, l.tail, 128);
        break;
      case kSigGroup:
        l.e[i++] = 0;
        if (!group(s)) return false;
        break;
      default:
        l.e[i++] = 0;
        lv.Clear(s);
        if (!value(s)) return false;
        break;
    }
  }
  return true;
}

// Counts bits in place of writing them.
struct BitCounter {
  uint32_t n = 0;
  void Put(uint32_t, uint32_t bits) { n += bits; }
  void PutBit(uint32_t) { ++n; }
};

template <class Out>
void WriteCoefficients(Out& out, const int16_t coef[64]) {
  Levels lv;
  lv.lvl[0] = -1;
  int top = -1;
  for (int k = 1; k < 64; ++k) {
    lv.lvl[k] = Level(coef[k]);
    top = std::max(top, lv.lvl[k]);
  }
  uint32_t b = static_cast<uint32_t>(top + 1);
  out.Put(b, 4);
  if (b == 0) return;
  lv.Init();
  SigList l;
  for (uint8_t v : kCoefficientStart) l.e[l.tail++] = v;
  for (int bits = top; bits >= 0; --bits) {
    ListPass(out, l, lv, bits, [&](int k) {
      int32_t v = coef[k];
      uint32_t sign = v < 0 ? 1u : 0u;
      uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
      if (bits == 0) {
        out.PutBit(sign);
      } else {
        out.Put((m - (1u << bits)) | sign << bits, static_cast<uint32_t>(bits) + 1);
      }
      return true;
    });
  }
}

}  // namespace

void EncWriteCoefficients(BitList& out, const int16_t coef[64]) { WriteCoefficients(out, coef); }

uint32_t EncCoefficientBits(const int16_t coef[64]) {
  BitCounter c;
  WriteCoefficients(c, coef);
  return c.n;
}

uint32_t EncResidueOperations(const int32_t residue[64]) {
  uint32_t ops = 0;
  for (int k = 0; k < 64; ++k) {
    uint32_t m = static_cast<uint32_t>(residue[k] < 0 ? -residue[k] : residue[k]);
    ops += Ones(m);
  }
  return ops;
}

namespace {

template <class Out>
void WriteResidue(Out& out, const int32_t residue[64], int32_t decoded[64], EncRng* rng) {
  std::memset(decoded, 0, 64 * sizeof(int32_t));
  Levels lv;
  int top = -1;
  for (int k = 0; k < 64; ++k) {
    lv.lvl[k] = Level(residue[k]);
    top = std::max(top, lv.lvl[k]);
  }
  lv.Init();
  uint32_t need = EncResidueOperations(residue);
  uint32_t v = need == 0 ? 0 : std::min<uint32_t>(need, 128) - 1;
  if (rng && rng->Below(4) == 0) v += rng->Below(128 - v);
  out.Put(v, 7);
  const int e = top < 0 ? (rng ? static_cast<int>(rng->Below(8)) : 0) : top;
  out.Put(static_cast<uint32_t>(e), 3);
  SigList l;
  for (uint8_t x : kResidueStart) l.e[l.tail++] = x;
  uint8_t nonzero[64];
  int nonzero_count = 0;
  uint32_t ops = 0;
  const uint32_t limit = v + 1;
  for (int level = e; level >= 0; --level) {
    const int32_t mask = 1 << level;
    for (int i = 0; i < nonzero_count; ++i) {
      int k = nonzero[i];
      uint32_t m = static_cast<uint32_t>(residue[k] < 0 ? -residue[k] : residue[k]);
      uint32_t bit = (m >> level) & 1u;
      out.PutBit(bit);
      if (bit) {
        decoded[k] += decoded[k] >= 0 ? mask : -mask;
        if (++ops == limit) return;
      }
    }
    bool go = ListPass(out, l, lv, level, [&](int k) {
      uint32_t sign = residue[k] < 0 ? 1u : 0u;
      out.PutBit(sign);
      decoded[k] = sign ? -mask : mask;
      nonzero[nonzero_count++] = static_cast<uint8_t>(k);
      return ++ops < limit;
    });
    if (!go) return;
  }
}

}  // namespace

void EncWriteResidue(BitList& out, const int32_t residue[64], int32_t decoded[64], EncRng* rng) {
  WriteResidue(out, residue, decoded, rng);
}

uint32_t EncResidueBits(const int32_t residue[64], int32_t decoded[64]) {
  BitCounter c;
  WriteResidue(c, residue, decoded, nullptr);
  return c.n;
}

}  // namespace veld::enc
