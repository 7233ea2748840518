/*
 * Reads a code tree from the bit stream and prepares it for one-step decoding. ReadCodeTree takes
 * the table number, fills the symbol map from one of two encodings, and ends with CodeTreeBuild,
 * which folds the map into a copy of the table's lookup. Table and map must therefore be final
 * before CodeTreeBuild runs, and a later change to either needs another call.
 */
#include "veld/bits/code_tree.h"

#include "veld/bits/code_tables.h"

namespace veld::bits {

void CodeTreeBuild(CodeTree* tree) {
  const CodeTable& t = CodeTableGet(tree->table);
  tree->bits = t.longest;
  for (int k = 0; k < (1 << t.longest); ++k) {
    uint8_t e = t.lookup[k];
    // The high nibble (code length) stays and the code index is replaced by its value: entry 0x43
    // with map[3] = 9 becomes 0x49.
    tree->lookup[k] = static_cast<uint8_t>((e & 0xF0) | (tree->map[e & 15] & 15));
  }
}

}  // namespace veld::bits

using veld::bits::CodeTableGet;
using veld::bits::CodeTreeBuild;

void ReadCodeTree(BitReader& r, CodeTree* tree) {
  uint32_t t = ReadBits(r, 4);
  tree->table = static_cast<uint8_t>(t);
  for (int i = 0; i < 16; ++i) tree->map[i] = static_cast<uint8_t>(i);
  // Table 0 carries no map bits. Its codes are the plain 4-bit numbers, so with the identity map a
  // symbol is just the next four bits.
  if (t != 0) {
    if (ReadBit(r)) {
      // Explicit list: n + 1 named values, then every other value in increasing order.
      // A list that names a value twice still fills exactly 16 entries.
      uint32_t n = ReadBits(r, 3);
      bool named[16] = {};
      for (uint32_t i = 0; i <= n; ++i) {
        uint32_t v = ReadBits(r, 4);
        tree->map[i] = static_cast<uint8_t>(v);
        named[v] = true;
      }
      uint32_t pos = n + 1;
      // With n = 1 and the values 5 and 2 named, the map becomes 5, 2, 0, 1, 3, 4, 6 and so on. A
      // repeated name leaves more unnamed values than free places, and the pos test drops the
      // surplus.
      for (uint32_t v = 0; v < 16 && pos < 16; ++v)
        if (!named[v]) tree->map[pos++] = static_cast<uint8_t>(v);
      for (; pos < 16; ++pos) tree->map[pos] = 0;
    } else {
      // Merge list: d + 1 merge passes with run lengths 1, 2, 4, 8.
      uint32_t d = ReadBits(r, 2);
      uint8_t list[16];
      uint8_t out[16];
      for (int i = 0; i < 16; ++i) list[i] = static_cast<uint8_t>(i);
      for (uint32_t pass = 0; pass <= d; ++pass) {
        int s = 1 << pass;
        int o = 0;
        // Each step merges two neighbouring runs of s values. A 1 bit takes the next value from
        // the second run, and once either run is empty the rest is copied without reading bits.
        // With d = 0 values only swap within pairs; with d = 3 the last pass merges two runs of 8.
        for (int k = 0; k < 16; k += 2 * s) {
          int a = k, ae = k + s, b = k + s, be = k + 2 * s;
          while (a < ae && b < be) out[o++] = ReadBit(r) ? list[b++] : list[a++];
          while (a < ae) out[o++] = list[a++];
          while (b < be) out[o++] = list[b++];
        }
        for (int i = 0; i < 16; ++i) list[i] = out[i];
      }
      for (int i = 0; i < 16; ++i) tree->map[i] = list[i];
    }
  }
  CodeTreeBuild(tree);
}
