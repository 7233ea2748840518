/*
 * Pins down how the heap lays out memory. Blocks start on 32-byte boundaries, and a group collects
 * pointers and sizes first, then places them all in a single block and sets the pointers when
 * Allocate succeeds. Freeing the returned base releases the buffers together.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "veld/format/stream_buffers.h"
#include "veld/format/veld_heap.h"

TEST(Heap, BlocksAreAlignedAndCarryTheirOffset) {
  for (uint64_t n : {0ull, 1ull, 31ull, 32ull, 1000ull, 100000ull}) {
    auto* p = static_cast<uint8_t*>(VeldHeapAlloc(n, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_GE(p[-1], 33);
    EXPECT_LE(p[-1], 64);
    for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0);
    VeldHeapFree(p);
  }
  VeldHeapFree(nullptr);
  EXPECT_EQ(VeldHeapAlloc(veld::kHeapBlockLimit + 1, 0), nullptr);
}

TEST(Heap, GroupPlacesBuffersWithStaggeringGaps) {
  veld::HeapGroup g;
  uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
  g.Add(&a, 100);  // 128 bytes (k = 4), T = 0: gap ((0 - 4 + 1) mod 32) = 29 lines
  // The first buffer took 4 lines plus a gap of 29, so T is 33, and (33 - 1 + 1) mod 32 gives 1.
  g.Add(&b, 32);   // T = 33, k = 1: gap 1 line
  g.Add(&c, 0);
  uint64_t size = 0;
  auto* base = static_cast<uint8_t*>(g.Allocate(40, &size));
  ASSERT_NE(base, nullptr);
  // The 40 bytes asked for in front are rounded up to 64.
  EXPECT_EQ(a, base + 64);
  EXPECT_EQ(b, a + 128 + 29 * 32);
  EXPECT_EQ(c, b + 32 + 32);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 32, 0u);
  EXPECT_GE(size, static_cast<uint64_t>(c - base));
  VeldHeapFree(base);
}

TEST(Heap, GroupGrowsPastItsFixedListAndRefusesOverflow) {
  veld::HeapGroup g;
  uint8_t* p[100] = {};
  for (auto& x : p) g.Add(&x, 8);
  uint64_t size = 0;
  void* base = g.Allocate(0, &size);
  ASSERT_NE(base, nullptr);
  for (int i = 1; i < 100; ++i) EXPECT_GT(p[i], p[i - 1]);
  VeldHeapFree(base);

  uint8_t* big = nullptr;
  g.Add(&big, ~uint64_t{0} / 2);
  EXPECT_EQ(g.Allocate(0, &size), nullptr);
  // A refused allocation must leave the caller's pointer untouched.
  EXPECT_EQ(big, nullptr);
}

TEST(StreamBuffers, SizesFollowTheRoundedWidth) {
  uint32_t s[VELD_STREAM_COUNT];
  VeldStreamBufferSizes(320, s);
  const uint32_t want[VELD_STREAM_COUNT] = {552, 532, 3072, 832, 552, 552, 1104, 1104, 2432};
  for (int i = 0; i < VELD_STREAM_COUNT; ++i) EXPECT_EQ(s[i], want[i]) << i;
}
