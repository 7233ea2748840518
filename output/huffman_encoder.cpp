// The Huffman encoder: statistics, the tree built with a fixed tie rule, the tree written
// in the pre-order form the Tumbler decoder reads, and the codes.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "include/tovutil_huff.h"
#include "util/alloc.h"
#include "util/tovfile.h"

namespace veld::output {
namespace {

constexpr uint32_t kNodeBase = 0x10000;  // identifiers from here on are nodes, below are symbols
constexpr uint32_t kMaxCodeLength = 30;
constexpr uint32_t kMaxSubtreeNodes = 65535;
// Larger than any real code length, so a comparison of lengths never prefers such a symbol.
constexpr uint8_t kNeverCoded = 255;

bool Sixteen(const HuffEncoder* h) { return h->low != nullptr; }
uint32_t SymbolCount(const HuffEncoder* h) { return Sixteen(h) ? 65536 : 256; }

void Rotate(HuffEncoder* h, uint32_t v) {
  h->last_values[2] = h->last_values[1];
  h->last_values[1] = h->last_values[0];
  h->last_values[0] = v;
}

struct Entry {
  uint64_t count;
  uint32_t id;
};

// Keeps the array in decreasing order of count: x goes where the entries of at least its
// count end; when every entry from there to the end shares one count, the first of them
// moves to the end instead of all of them moving up.
void Insert(std::vector<Entry>& a, Entry x) {
  const size_t p = size_t(std::upper_bound(a.begin(), a.end(), x.count,
                                           [](uint64_t c, const Entry& e) { return c > e.count; }) -
                          a.begin());
  // With counts 9, 4, 4 a new 6 gives 9, 6, 4, 4, where the 4 that stood first is now last.
  // Merging takes from the end, so this order among equals shapes the tree.
  if (p < a.size() && a[p].count == a.back().count) {
    a.push_back(a[p]);
    a[p] = x;
  } else {
    a.insert(a.begin() + std::ptrdiff_t(p), x);
  }
}

// Leaf symbols of 16 bits go out as two Huffman-coded bytes, so the low and high trees must be
// written before this is called.
void PutSymbol(HuffEncoder* h, uint32_t symbol) {
  if (Sixteen(h)) {
    HuffEncode(h->low, symbol & 0xFF);
    HuffEncode(h->high, (symbol >> 8) & 0xFF);
  } else {
    TOVFilePutBits(h->output, symbol, 8);
  }
}

void PutEscapes(HuffEncoder* h) {
  for (uint32_t e : h->escapes) TOVFilePutBits(h->output, e, 16);
}

int32_t StartEncode(HuffEncoder* h) {
  std::memset(h->last_values, 0, sizeof h->last_values);
  TOVFile* f = h->output;
  if (!h->has_statistics) {
    TOVFilePutBits(f, 0, 1);
    return 12;
  }
  TOVFilePutBits(f, 1, 1);
  const uint32_t n = SymbolCount(h);
  // Until the tree is built, codes holds the counts; the same memory takes the codes afterwards.
  uint32_t* count = h->codes;
  std::memset(h->lengths, kNeverCoded, n);
  if (Sixteen(h)) {
    HuffInitStats(h->low);
    HuffInitStats(h->high);
    uint32_t from = 0;
    // So far escapes[j] counted how often a symbol repeated recent value j; now it becomes a
    // symbol number, searched upward for an unused one and 65535 at most. With 0, 1, 2 and 4 used,
    // the escapes are 3, 5 and 6. Under 32 repeats the number is still reserved but gets no leaf.
    for (int j = 0; j < 3; ++j) {
      uint32_t v = from;
      while (v < 65535 && count[v] != 0) ++v;
      const uint32_t escape = std::min<uint32_t>(v, 65535);
      if (h->escapes[j] >= 32) count[escape] = h->escapes[j];
      h->escapes[j] = escape;
      from = escape + 1;
    }
  }
  std::vector<Entry> entries;
  for (uint32_t s = 0; s < n; ++s) {
    if (!count[s]) continue;
    Insert(entries, {count[s], s});
    if (Sixteen(h)) {
      // Each leaf counts once, whatever its frequency, because the byte trees code the symbols
      // inside the tree and not the data.
      HuffAddStat(h->low, s & 0xFF);
      HuffAddStat(h->high, s >> 8);
    }
  }
  std::memset(h->codes, 0, size_t(n) * 4);
  if (Sixteen(h)) {
    HuffStartEncode(h->low);
    HuffStartEncode(h->high);
  }
  if (entries.size() == 1) {
    const uint32_t s = entries[0].id;
    // With one symbol nothing needs telling apart: its code has no bits, and HuffEncode writes
    // zero bits for it.
    h->lengths[s] = 0;
    if (Sixteen(h)) PutEscapes(h);
    TOVFilePutBits(f, 0, 1);
    PutSymbol(h, s);
    TOVFilePutBits(f, 0, 1);
    h->encoded_bytes = h->encoded_bits = 0;
    return 20;
  }

  // Merge the two smallest until one entry, the root, is left.
  std::vector<uint32_t> child0, child1, interior;
  child0.reserve(entries.size());
  child1.reserve(entries.size());
  interior.reserve(entries.size());
  auto interior_of = [&](uint32_t id) { return id >= kNodeBase ? interior[id - kNodeBase] : 0u; };
  while (entries.size() > 1) {
    const Entry b = entries.back();
    entries.pop_back();
    const Entry a = entries.back();
    entries.pop_back();
    const uint32_t id = kNodeBase + uint32_t(child0.size());
    // The entry from the very end, with the smaller count, becomes child1. Counts of 5, 2 and 1
    // give the code values 0, 1 and 3 with lengths 1, 2 and 2.
    child0.push_back(a.id);
    child1.push_back(b.id);
    interior.push_back(1 + interior_of(a.id) + interior_of(b.id));
    Insert(entries, {a.count + b.count, id});
  }
  const uint32_t root = entries[0].id;

  // Codes: the path from the root, its first branch in bit 0.
  struct Walk {
    uint32_t id, code, depth;
  };
  std::vector<Walk> stack{{root, 0, 0}};
  while (!stack.empty()) {
    const Walk w = stack.back();
    stack.pop_back();
    if (w.id < kNodeBase) {
      if (w.depth > kMaxCodeLength) {
        h->too_deep = 1;
        return -1;
      }
      h->codes[w.id] = w.code;
      h->lengths[w.id] = uint8_t(w.depth);
      continue;
    }
    const uint32_t k = w.id - kNodeBase;
    // A shift by 32 is undefined, so the depth is checked before the bit is set. The leading flag
    // bit and, for 16-bit values, both byte trees have been written by now, so -1 does not mean an
    // untouched output.
    if (w.depth < 32) {
      stack.push_back({child1[k], w.code | (1u << w.depth), w.depth + 1});
      stack.push_back({child0[k], w.code, w.depth + 1});
    } else {
      h->too_deep = 1;
      return -1;
    }
  }

  if (Sixteen(h)) PutEscapes(h);
  TOVFilePutBits(f, 1, 1);
  for (uint32_t id = root; id >= kNodeBase; id = child1[id - kNodeBase]) {
    const uint32_t zero = child0[id - kNodeBase];
    if (interior_of(zero) > kMaxSubtreeNodes) return -1;
  }
  h->encoded_bits = 8;  // the root
  // The root's own bit was just written, so the walk starts with its children; child1 is pushed
  // first so that child0 comes out first. Counts of 5, 2 and 1 for A, B and C give 1, 0 A, 1, 0 B,
  // 0 C and the closing 0, and a return value of 32.
  std::vector<uint32_t> emit{child1[root - kNodeBase], child0[root - kNodeBase]};
  while (!emit.empty()) {
    const uint32_t id = emit.back();
    emit.pop_back();
    if (id >= kNodeBase) {
      TOVFilePutBits(f, 1, 1);
      h->encoded_bits += 8;
      emit.push_back(child1[id - kNodeBase]);
      emit.push_back(child0[id - kNodeBase]);
    } else {
      TOVFilePutBits(f, 0, 1);
      PutSymbol(h, id);
    }
  }
  TOVFilePutBits(f, 0, 1);
  const int32_t storage = int32_t(h->encoded_bits) + 16;
  h->encoded_bytes = h->encoded_bits = 0;
  return storage;
}

}  // namespace
}  // namespace veld::output

extern "C" {

HuffEncoder* HuffOpen(uint32_t kind) {
  const bool bytes = (kind & 0xFF) != 0;
  auto* h = static_cast<HuffEncoder*>(utilmalloc(sizeof(HuffEncoder)));
  if (!h) return nullptr;
  std::memset(h, 0, sizeof *h);
  // One block holds both tables, for 16-bit values 65536 lengths and then 65536 four-byte codes,
  // so HuffClose frees only lengths.
  const size_t table = bytes ? 1344 : 327680;
  h->lengths = static_cast<uint8_t*>(utilmalloc(table));
  if (!h->lengths) {
    utilfree(h);
    return nullptr;
  }
  h->codes = reinterpret_cast<uint32_t*>(h->lengths + (bytes ? 256 : 65536));
  if (!bytes) {
    h->low = HuffOpen(1);
    h->high = HuffOpen(1);
    if (!h->low || !h->high) {
      HuffClose(h);
      return nullptr;
    }
  }
  // SymbolCount looks at low, so this must follow the opening of the byte encoders, or only 256
  // entries would be cleared.
  HuffInitStats(h);
  return h;
}

void HuffSetOutput(HuffEncoder* h, TOVFile* output) {
  if (!h) return;
  h->output = output;
  if (h->low) h->low->output = output;
  if (h->high) h->high->output = output;
}

int32_t HuffInitStats(HuffEncoder* h) {
  if (!h) return 0;
  const uint32_t n = veld::output::SymbolCount(h);
  std::memset(h->codes, 0, size_t(n) * 4);
  std::memset(h->lengths, 255, n);
  h->has_statistics = 0;
  std::memset(h->last_values, 0, sizeof h->last_values);
  std::memset(h->escapes, 0, sizeof h->escapes);
  return 0;
}

int32_t HuffInitLasts(HuffEncoder* h) {
  if (h) std::memset(h->last_values, 0, sizeof h->last_values);
  return 0;
}

void HuffAddStat(HuffEncoder* h, uint32_t symbol) {
  if (!h) return;
  h->has_statistics = 1;
  if (!veld::output::Sixteen(h)) {
    ++h->codes[symbol & 0xFF];
    return;
  }
  const uint32_t v = symbol & 0xFFFF;
  for (int i = 0; i < 3; ++i) {
    // The recent values start as zero, so a first symbol of 0 already counts as a repeat.
    if (v != h->last_values[i]) continue;
    if (h->codes[v] == 0) h->codes[v] = 1;  // the value keeps a leaf of its own
    ++h->escapes[i];
    // HuffEncode must move the values in the same way, or the escapes it picks would not fit the
    // counts. From 5, 7, 9 another 7 gives 7, 5, 7.
    if (i > 0) veld::output::Rotate(h, v);
    return;
  }
  veld::output::Rotate(h, v);
  ++h->codes[v];
}

int32_t HuffStartEncode(HuffEncoder* h) {
  if (!h) return -1;
  try {
    return veld::output::StartEncode(h);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void HuffEncode(HuffEncoder* h, uint32_t symbol) {
  if (!h) return;
  uint32_t v, code, length;
  if (veld::output::Sixteen(h)) {
    v = symbol & 0xFFFF;
    code = h->codes[v];
    length = h->lengths[v];
    for (int i = 0; i < 3; ++i) {
      if (v != h->last_values[i]) continue;
      const uint32_t e = h->escapes[i] & 0xFFFF;
      // An escape stands for "the same as recent value i" and is taken only when its code is
      // shorter than the value's own.
      if (h->lengths[e] < length) {
        code = h->codes[e];
        length = h->lengths[e];
        break;
      }
    }
    if (v != h->last_values[0]) veld::output::Rotate(h, v);
    h->encoded_bytes += 2;
  } else {
    v = symbol & 0xFF;
    code = h->codes[v];
    length = h->lengths[v];
    h->encoded_bytes += 1;
  }
  if (length > 32) return;  // a symbol that was never counted
  h->encoded_bits += length;
  TOVFilePutBits(h->output, code, length);
}

void HuffClose(HuffEncoder* h) {
  if (!h) return;
  HuffClose(h->low);
  HuffClose(h->high);
  utilfree(h->lengths);
  utilfree(h);
}

}
