/*
 * Checks the sixteen fixed code tables, then the trees that pair one of them with a map from code
 * index to symbol. Hand-packed bits pin down the stored form of a tree, and random trees from the
 * encoder must read back identically and decode their symbols. A last test compares the cost of a
 * chosen tree with plain 4-bit fields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "veld/bits/code_tables.h"
#include "veld/bits/code_tree.h"
#include "veld/enc/bit_writer.h"
#include "veld/enc/tree_writer.h"

using veld::bits::CodeTable;
using veld::bits::CodeTableGet;

namespace {

TEST(CodeTables, EveryTableIsACompletePrefixCodeWithItsLongestLength) {
  const int longest[16] = {4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7};
  for (int t = 0; t < 16; ++t) {
    const CodeTable& ct = CodeTableGet(t);
    EXPECT_EQ(ct.longest, longest[t]) << t;
    // The sum of 2^-length is exactly 1 when the codes leave no bit pattern unused. Table 0 gives
    // 16 * 1/16.
    double kraft = 0;
    for (int i = 0; i < 16; ++i) kraft += 1.0 / (1 << ct.length[i]);
    EXPECT_DOUBLE_EQ(kraft, 1.0) << t;
    // Each lookup entry holds the code index in its low 4 bits and the length above them. A code
    // shorter than the longest fills every slot whose low bits match it, because the bits above
    // already belong to whatever follows.
    for (int k = 0; k < (1 << ct.longest); ++k) {
      int i = ct.lookup[k] & 15;
      ASSERT_EQ(ct.lookup[k] >> 4, ct.length[i]);
      ASSERT_EQ(k & ((1 << ct.length[i]) - 1), ct.code[i]) << t << " " << k;
    }
  }
  // Table 0 is a plain 4-bit field; table 1's third code is 11000 in reading order.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CodeTableGet(0).code[i], i);
  // Codes are stored with the first bit read lowest, so 11000 becomes 00011.
  EXPECT_EQ(CodeTableGet(1).code[2], 0x3u);
  EXPECT_EQ(CodeTableGet(1).length[2], 5);
}

std::vector<uint8_t> Bits(const std::vector<std::pair<uint32_t, uint32_t>>& fields, veld::enc::BitWriter* w_out = nullptr) {
  veld::enc::BitWriter w;
  for (auto [v, n] : fields) w.Put(v, n);
  // The zero padding keeps data behind the tree, so that the consumed count shows where reading
  // stopped.
  w.Put(0, 32);
  if (w_out) *w_out = w;
  return w.Bytes();
}

CodeTree Read(const std::vector<uint8_t>& b, uint64_t* consumed) {
  BitReader r;
  BitReaderStart(&r, b.data(), b.data() + b.size());
  CodeTree t;
  ReadCodeTree(r, &t);
  *consumed = BitReaderConsumed(r);
  return t;
}

TEST(ReadCodeTree, ListForms) {
  uint64_t used;
  // Table 0: identity, exactly 4 bits.
  CodeTree t = Read(Bits({{0, 4}, {0xFFFF, 16}}), &used);
  EXPECT_EQ(used, 4u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.map[i], i);
  // Explicit, n = 0: one value, then the other 15 in increasing order.
  t = Read(Bits({{3, 4}, {1, 1}, {0, 3}, {9, 4}}), &used);
  // The header is a 4-bit table number, a 1 for an explicit list and a 3-bit n; with one 4-bit
  // value that makes the 12 bits checked below.
  const uint8_t n0[16] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(0, memcmp(t.map, n0, 16));
  EXPECT_EQ(used, 12u);
  // Explicit, n = 7: eight values, then the other eight in increasing order.
  t = Read(Bits({{5, 4}, {1, 1}, {7, 3}, {15, 4}, {0, 4}, {14, 4}, {2, 4}, {8, 4}, {3, 4}, {11, 4}, {6, 4}}),
           &used);
  const uint8_t n7[16] = {15, 0, 14, 2, 8, 3, 11, 6, 1, 4, 5, 7, 9, 10, 12, 13};
  EXPECT_EQ(0, memcmp(t.map, n7, 16));
  // Merge, d = 0: eight bits of 0 keep the identity, eight bits of 1 swap each pair.
  t = Read(Bits({{2, 4}, {0, 1}, {0, 2}, {0x00, 8}}), &used);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.map[i], i);
  // 4 bits of table, 1 for the form, 2 for d and 8 merge bits.
  EXPECT_EQ(used, 15u);
  t = Read(Bits({{2, 4}, {0, 1}, {0, 2}, {0xFF, 8}}), &used);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.map[i], i ^ 1);
  // A value named twice still leaves exactly 16 entries and a usable tree.
  t = Read(Bits({{4, 4}, {1, 1}, {1, 3}, {6, 4}, {6, 4}}), &used);
  EXPECT_EQ(t.map[0], 6);
  EXPECT_EQ(t.map[1], 6);
  EXPECT_EQ(t.map[2], 0);
  // With 6 in both leading slots, 15 unnamed values compete for 14 places, so 15 drops out and 14
  // comes last.
  EXPECT_EQ(t.map[15], 14);
}

TEST(CodeTree, WrittenTreesAndSymbolsReadBack) {
  veld::enc::EncRng rng(99);
  for (int round = 0; round < 400; ++round) {
    uint32_t freq[16] = {};
    int used = 1 + static_cast<int>(rng.Below(16));
    for (int i = 0; i < used; ++i) freq[rng.Below(16)] += 1 + rng.Below(100);
    // Odd rounds hand the generator to the chooser and the writer, even rounds pass null.
    bool random = round % 2 == 1;
    veld::enc::EncTree tree = veld::enc::EncChooseTree(freq, random ? &rng : nullptr);
    veld::enc::BitWriter w;
    veld::enc::EncWriteTree(w, tree, random ? &rng : nullptr);
    std::vector<uint32_t> syms;
    for (int i = 0; i < 50; ++i) {
      // Symbols are drawn from all 16, including those with frequency 0, so a tree must be able to
      // code each of them.
      uint32_t s = rng.Below(16);
      syms.push_back(s);
      veld::enc::EncWriteSymbol(w, tree, s);
    }
    // This marker reads back correctly only if the tree and symbols consumed exactly the bits that
    // were written.
    w.Put(0x5A5, 12);
    std::vector<uint8_t> b = w.Bytes();
    BitReader r;
    BitReaderStart(&r, b.data(), b.data() + b.size());
    CodeTree t;
    ReadCodeTree(r, &t);
    ASSERT_EQ(t.table, tree.table);
    ASSERT_EQ(0, memcmp(t.map, tree.map, 16));
    for (uint32_t s : syms) ASSERT_EQ(DecodeSymbol(r, t), s);
    ASSERT_EQ(ReadBits(r, 12), 0x5A5u);
  }
}

TEST(CodeTree, ChosenTreeIsNoWorseThanThePlainField) {
  uint32_t freq[16] = {1000, 500, 250, 100, 10, 1};
  veld::enc::EncTree tree = veld::enc::EncChooseTree(freq, nullptr);
  // The plain form costs 4 bits for its table number plus 4 per symbol: 4 + 4 * 1861 = 7448.
  uint64_t bits = veld::enc::EncTreeCost(tree), plain = 4;
  for (int i = 0; i < 16; ++i) {
    bits += static_cast<uint64_t>(freq[i]) * veld::enc::EncSymbolLength(tree, static_cast<uint32_t>(i));
    plain += static_cast<uint64_t>(freq[i]) * 4;
  }
  EXPECT_LT(bits, plain);
  // Symbol 0 makes up 1000 of the 1861 occurrences, more than half, so it should get a one-bit
  // code.
  EXPECT_EQ(veld::enc::EncSymbolLength(tree, 0), 1u);
}

}  // namespace
