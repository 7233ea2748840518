// The Huffman encoder: the exact trees of small hand-worked statistics, the escape codes of
// the 16-bit encoder, and trees read back by the decoder's tree reader.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "include/tovutil_huff.h"
#include "tests/support/temp_files.h"
#include "tumbler/tumble_bits.h"
#include "tumbler/tumble_trees.h"
#include "util/tovfile.h"

namespace {

using veld::tumbler::BigTree;
using veld::tumbler::BitReader;
using veld::tumbler::ByteTree;

// Runs `write` against an encoder whose output is a file, and returns the bytes written.
template <class Fn>
std::vector<uint8_t> Written(HuffEncoder* h, Fn write) {
  testsupport::TempDir dir("huff");
  const std::string path = dir.File("bits");
  TOVFile* f = TOVFileCreate(4096, path.c_str());
  HuffSetOutput(h, f);
  write();
  TOVFileClose(f);
  return testsupport::ReadAll(path);
}

std::string Bits(const std::vector<uint8_t>& bytes, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += char('0' + ((bytes[i / 8] >> (i % 8)) & 1));
  return s;
}

std::string Byte(uint8_t v) { return Bits({v}, 8); }

TEST(HuffmanEncoder, HandWorkedByteTrees) {
  HuffEncoder* h = HuffOpen(1);
  ASSERT_NE(h, nullptr);
  int32_t size = 0;
  // No statistics: the tree is absent.
  std::vector<uint8_t> out = Written(h, [&] { size = HuffStartEncode(h); });
  EXPECT_EQ(size, 12);
  EXPECT_EQ(Bits(out, 1), "0");

  // One symbol: present, a leaf, the symbol, the end; coding it writes nothing.
  HuffInitStats(h);
  for (int i = 0; i < 5; ++i) HuffAddStat(h, 7);
  out = Written(h, [&] {
    size = HuffStartEncode(h);
    HuffEncode(h, 7);
    HuffEncode(h, 7);
  });
  EXPECT_EQ(size, 20);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(Bits(out, 11), "10" + Byte(7) + "0");
  EXPECT_EQ(h->encoded_bits, 0u);

  // 5 x A, 3 x B, 1 x C, 1 x D: C and D merge first (D on the 1-branch), then B with them,
  // then A: codes A 0, B 10, C 110, D 111.
  HuffInitStats(h);
  const uint8_t a = 'A', b = 'B', c = 'C', d = 'D';
  for (uint8_t s : {a, a, a, a, a, b, b, b, c, d}) HuffAddStat(h, s);
  out = Written(h, [&] {
    size = HuffStartEncode(h);
    for (uint8_t s : {d, c, b, a}) HuffEncode(h, s);
  });
  EXPECT_EQ(size, 8 * 3 + 16);
  const std::string tree = "1" "1" "0" + Byte(a) + "1" "0" + Byte(b) + "1" "0" + Byte(c) + "0" + Byte(d) + "0";
  EXPECT_EQ(Bits(out, tree.size() + 9), tree + "111" "110" "10" "0");
  EXPECT_EQ(h->lengths[a], 1);
  EXPECT_EQ(h->lengths[d], 3);
  EXPECT_EQ(h->codes[c], 3u);  // root branch in bit 0: 1, 1, 0
  EXPECT_EQ(h->lengths['Z'], 255);
  HuffClose(h);
}

// Ties follow the insertion rule: among equal counts the array order decides which two
// entries merge, and so the exact tree.
TEST(HuffmanEncoder, EqualCountsMergeInTheFixedOrder) {
  HuffEncoder* h = HuffOpen(1);
  for (uint8_t s : {1, 2, 3, 4}) HuffAddStat(h, s);
  const std::vector<uint8_t> out = Written(h, [&] { EXPECT_EQ(HuffStartEncode(h), 8 * 3 + 16); });
  // Entries [1 2 3 4]: 3 and 4 merge into N (count 2), which takes the first place with
  // 1 moving to the end, as all entries left share one count: [N 2 1]. Then 2 (0-branch)
  // and 1 merge into M, placed after N: [N M]; the root has N on its 0-branch.
  const std::string tree = "1" "1" "1" "0" + Byte(3) + "0" + Byte(4) + "1" "0" + Byte(2) + "0" + Byte(1) + "0";
  EXPECT_EQ(Bits(out, tree.size()), tree);
  HuffClose(h);
}

TEST(HuffmanEncoder, CodesLongerThanThirtyBitsFail) {
  HuffEncoder* h = HuffOpen(1);
  // Counts growing like the Fibonacci numbers give a tree as deep as it has symbols.
  uint32_t x = 1, y = 1;
  for (uint32_t s = 0; s < 33; ++s) {
    for (uint32_t k = 0; k < x; ++k) HuffAddStat(h, s);
    const uint32_t z = x + y;
    x = y;
    y = z;
  }
  Written(h, [&] { EXPECT_EQ(HuffStartEncode(h), -1); });
  EXPECT_EQ(h->too_deep, 1);
  HuffClose(h);
}

// A 16-bit tree and a stream of values coded with it read back through the decoder's
// big-tree reader, with the cache escapes in play: repeated values, values coming back
// after one or two others, and runs long enough for an escape to earn a leaf.
TEST(HuffmanEncoder, SixteenBitTreesDecodeWithTheirCache) {
  std::mt19937 rng(3);
  std::vector<uint32_t> values;
  for (int i = 0; i < 3000; ++i) {
    const uint32_t r = rng() % 10;
    if (r < 4 && !values.empty()) values.push_back(values.back());                    // escape 0
    else if (r < 6 && values.size() > 2) values.push_back(values[values.size() - 2]);  // escape 1
    else if (r < 7 && values.size() > 3) values.push_back(values[values.size() - 3]);  // escape 2
    else values.push_back((rng() % 40) * 1031 % 65536);
  }
  const size_t frame = 1000;  // the cache starts from zeros every `frame` values
  HuffEncoder* h = HuffOpen(0);
  ASSERT_NE(h, nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % frame == 0) HuffInitLasts(h);
    HuffAddStat(h, values[i]);
  }
  EXPECT_GE(h->escapes[0], 32u);
  int32_t size = 0;
  uint32_t bits = 0;
  const std::vector<uint8_t> out = Written(h, [&] {
    size = HuffStartEncode(h);
    for (size_t i = 0; i < values.size(); ++i) {
      if (i % frame == 0) HuffInitLasts(h);
      HuffEncode(h, values[i]);
    }
    bits = h->encoded_bits;
  });
  EXPECT_GT(size, 16);
  EXPECT_EQ(h->encoded_bytes, 2 * values.size());
  // The escape of the newest value earned a leaf and is shorter than the values it stands for.
  EXPECT_LT(h->lengths[h->escapes[0]], 255);
  BitReader br(out.data(), out.size());
  BigTree tree;
  ASSERT_TRUE(tree.Read(br, 12));
  const uint64_t tree_bits = br.Used();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % frame == 0) tree.ResetCache();
    ASSERT_EQ(tree.Decode(br), values[i]) << i;
  }
  EXPECT_EQ(br.Used() - tree_bits, bits);
  HuffClose(h);
}

// A value repeated right after itself counts as a hit of escape 0, not as an occurrence;
// with fewer than 32 hits the escape gets no code.
TEST(HuffmanEncoder, FewEscapeHitsGetNoCode) {
  HuffEncoder* h = HuffOpen(0);
  for (uint32_t v : {5u, 5u, 5u, 9u, 5u, 9u, 700u}) HuffAddStat(h, v);
  EXPECT_EQ(h->escapes[0], 2u);  // the second and third 5
  EXPECT_EQ(h->escapes[1], 2u);  // 5 and 9 coming back after one other value
  EXPECT_EQ(h->codes[5], 1u);
  Written(h, [&] { HuffStartEncode(h); });
  EXPECT_EQ(h->escapes[0], 0u);  // the smallest values that no symbol uses
  EXPECT_EQ(h->escapes[1], 1u);
  EXPECT_EQ(h->escapes[2], 2u);
  EXPECT_EQ(h->lengths[0], 255);
  EXPECT_EQ(h->lengths[1], 255);
  EXPECT_LT(h->lengths[5], 255);
  HuffClose(h);
}

}  // namespace
