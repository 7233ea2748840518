/*
 * Codes four-bit values with one of 16 prefix-code tables, and a permutation decides which value
 * gets which code. A tree holds that permutation both ways: the map is what gets transmitted, its
 * inverse is what symbol writing looks up. Choosing a tree weighs the bits of the transmitted map
 * against those saved on the symbols, so the cost function has to agree with what the tree writer
 * emits without a random generator. Tree and symbols must be written from the same EncTree.
 */
#include "veld/enc/tree_writer.h"

#include <algorithm>
#include <vector>

#include "veld/bits/code_tables.h"

using veld::bits::CodeTable;
using veld::bits::CodeTableGet;

namespace veld::enc {

namespace {

// Explicit list: n + 1 named values then the others in increasing order. Returns the
// smallest n (0 to 7) whose form gives the map, or -1.
int ExplicitN(const uint8_t map[16]) {
  // Trying n upwards finds the shortest list. For 3, 0, 1, 2, 4, 5 and so on up to 15, naming 3
  // alone leaves the rest increasing, so n = 0.
  for (int n = 0; n < 8; ++n) {
    bool named[16] = {};
    for (int i = 0; i <= n; ++i) named[map[i]] = true;
    int pos = n + 1;
    bool ok = true;
    for (int v = 0; v < 16 && ok; ++v)
      if (!named[v]) ok = map[pos++] == v;
    if (ok) return n;
  }
  return -1;
}

// Merge passes that turn the identity into map; returns false if d + 1 passes cannot.
bool MergeBits(const uint8_t map[16], int d, std::vector<uint8_t>* bits) {
  // key[v] is the place value v must end up in, so merging by key sorts the identity into map.
  int key[16];
  for (int i = 0; i < 16; ++i) key[map[i]] = i;
  uint8_t list[16], out[16];
  for (int i = 0; i < 16; ++i) list[i] = static_cast<uint8_t>(i);
  // Pass p merges neighbouring runs of 2^p values. Four passes make a full merge sort, so d = 3
  // reaches every permutation.
  for (int pass = 0; pass <= d; ++pass) {
    int s = 1 << pass, o = 0;
    for (int k = 0; k < 16; k += 2 * s) {
      int a = k, ae = k + s, b = k + s, be = k + 2 * s;
      while (a < ae && b < be) {
        bool second = key[list[b]] < key[list[a]];
        // A choice costs a bit only while both runs still have values; the leftovers below are
        // copied without one.
        if (bits) bits->push_back(second ? 1 : 0);
        out[o++] = second ? list[b++] : list[a++];
      }
      while (a < ae) out[o++] = list[a++];
      while (b < be) out[o++] = list[b++];
    }
    std::copy(out, out + 16, list);
  }
  return std::equal(list, list + 16, map);
}

}  // namespace

EncTree EncMakeTree(int table, const uint8_t map[16]) {
  EncTree t;
  t.table = static_cast<uint8_t>(table & 15);
  for (int i = 0; i < 16; ++i) t.map[i] = t.table == 0 ? static_cast<uint8_t>(i) : map[i];
  for (int i = 0; i < 16; ++i) t.index_of[t.map[i]] = static_cast<uint8_t>(i);
  return t;
}

uint32_t EncTreeCost(const EncTree& tree) {
  if (tree.table == 0) return 4;
  uint32_t best = ~0u;
  int n = ExplicitN(tree.map);
  if (n >= 0) best = 4 + 1 + 3 + 4 * static_cast<uint32_t>(n + 1);
  // Each further pass only adds bits, so the first d that works is the cheapest. The vector is new
  // each time because a failed try leaves its bits behind.
  for (int d = 0; d < 4; ++d) {
    std::vector<uint8_t> bits;
    if (MergeBits(tree.map, d, &bits)) {
      best = std::min(best, static_cast<uint32_t>(4 + 1 + 2 + bits.size()));
      break;
    }
  }
  return best;
}

EncTree EncChooseTree(const uint32_t freq[16], EncRng* rng) {
  if (rng) {
    uint8_t map[16];
    for (int i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(i);
    switch (rng->Below(3)) {
      case 0: break;  // identity
      case 1:         // a few values named in front (explicit-list friendly)
        for (int i = 0, k = static_cast<int>(rng->Below(8)); i <= k; ++i)
          std::swap(map[i], map[i + rng->Below(16 - i)]);
        std::sort(map + 8, map + 16);
        {
          // keep the tail increasing: rebuild it as the complement of the head
          bool named[16] = {};
          for (int i = 0; i < 8; ++i) named[map[i]] = true;
          int pos = 8;
          for (int v = 0; v < 16; ++v)
            if (!named[v]) map[pos++] = static_cast<uint8_t>(v);
        }
        break;
      default:
        for (int i = 15; i > 0; --i) std::swap(map[i], map[rng->Below(i + 1)]);
        break;
    }
    // Table 0 may be drawn too; EncMakeTree then swaps the map for the identity, since no list is
    // sent for that table.
    return EncMakeTree(static_cast<int>(rng->Below(16)), map);
  }
  // Values by falling frequency (unused ones in increasing order) on the shortest codes.
  uint8_t order[16];
  for (int i = 0; i < 16; ++i) order[i] = static_cast<uint8_t>(i);
  // The stable sort keeps equal counts, unused values included, in increasing order, which suits
  // the explicit list's implied tail.
  std::stable_sort(order, order + 16, [&](uint8_t a, uint8_t b) { return freq[a] > freq[b]; });
  uint64_t total = 0;
  for (int i = 0; i < 16; ++i) total += freq[i];
  EncTree best = EncMakeTree(0, order);
  // Table 0 is the baseline: four bits a symbol and the table number alone. With all counts zero
  // it wins, as any other table still pays for its list.
  uint64_t best_cost = total * 4 + 4;
  for (int t = 1; t < 16; ++t) {
    EncTree cand = EncMakeTree(t, order);
    const CodeTable& ct = CodeTableGet(t);
    uint64_t cost = EncTreeCost(cand);
    for (int i = 0; i < 16; ++i) cost += static_cast<uint64_t>(freq[order[i]]) * ct.length[i];
    if (cost < best_cost) {
      best_cost = cost;
      best = cand;
    }
  }
  return best;
}

void EncWriteTree(BitWriter& w, const EncTree& tree, EncRng* rng) {
  w.Put(tree.table, 4);
  if (tree.table == 0) return;
  int n = ExplicitN(tree.map);
  // The loop ends by dmin = 3 as long as the map is a permutation.
  int dmin = 0;
  while (!MergeBits(tree.map, dmin, nullptr)) ++dmin;
  std::vector<uint8_t> bits;
  MergeBits(tree.map, dmin, &bits);
  uint32_t merge_cost = 2 + static_cast<uint32_t>(bits.size());
  // The form bit is common to both sides and left out. For 1, 0, 3, 2, 4, 5 and so on, the
  // explicit form needs n = 2, 3 + 12 = 15 bits, while one merge pass takes 2 + 8 = 10, so merge
  // is written.
  bool use_explicit = n >= 0 && (rng ? rng->Below(2) == 0 : 3 + 4 * static_cast<uint32_t>(n + 1) < merge_cost);
  if (use_explicit) {
    // Naming more values leaves the remaining tail increasing, so the map is unchanged; the bound
    // keeps n within 7, the most three bits hold.
    if (rng) n += static_cast<int>(rng->Below(static_cast<uint32_t>(8 - n)));  // longer lists work too
    w.PutBit(1);
    w.Put(static_cast<uint32_t>(n), 3);
    for (int i = 0; i <= n; ++i) w.Put(tree.map[i], 4);
    return;
  }
  int d = dmin;
  if (rng) {
    // Passes beyond dmin merge runs already in order and change nothing, but their bits must still
    // be sent, hence the rebuild. d stays at most 3 to fit two bits.
    d += static_cast<int>(rng->Below(static_cast<uint32_t>(4 - dmin)));
    bits.clear();
    MergeBits(tree.map, d, &bits);
  }
  w.PutBit(0);
  w.Put(static_cast<uint32_t>(d), 2);
  for (uint8_t b : bits) w.PutBit(b);
}

void EncWriteSymbol(BitWriter& w, const EncTree& tree, uint32_t value) {
  const CodeTable& ct = CodeTableGet(tree.table);
  uint32_t i = tree.index_of[value & 15];
  w.Put(ct.code[i], ct.length[i]);
}

uint32_t EncSymbolLength(const EncTree& tree, uint32_t value) {
  return CodeTableGet(tree.table).length[tree.index_of[value & 15]];
}

}  // namespace veld::enc
