/*
 * Checks the alignment of allocated blocks, the two bytes kept in front of each, and the sizes
 * that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "util/alloc.h"

namespace {

TEST(Alloc, AlignedBlocksCarryDistanceAndKind) {
  std::vector<void*> blocks;
  for (size_t size : {1u, 3u, 31u, 32u, 33u, 100u, 4096u, 100000u}) {
    for (int i = 0; i < 8; ++i) {
      auto* p = static_cast<unsigned char*>(utilmalloc(size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
      EXPECT_GE(p[-1], 33);
      EXPECT_LE(p[-1], 64);
      EXPECT_EQ(p[-2], 0);
      std::memset(p, 0xAB, size);  // the whole size is usable (checked by the sanitizers)
      blocks.push_back(p);
    }
  }
  for (void* p : blocks) utilfree(p);
}

TEST(Alloc, RefusesEmptyAndImpossibleSizes) {
  EXPECT_EQ(utilmalloc(0), nullptr);
  EXPECT_EQ(utilmalloc(SIZE_MAX), nullptr);
  // Room for the bytes in front has to be added to the size. SIZE_MAX - 10 plus 64 would wrap
  // round to 53.
  EXPECT_EQ(utilmalloc(SIZE_MAX - 10), nullptr);
  utilfree(nullptr);
}

}  // namespace
