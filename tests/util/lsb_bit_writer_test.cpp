// The least-significant-first bit writer: its bit order, masking, word padding, the two
// sinks giving the same bytes, the fixed sink's bound and bit-exact appending.
#include "util/lsb_bit_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<uint32_t, uint32_t>>;  // value, width

// The bytes of the fields packed one bit at a time, padded with zeros to whole words.
std::vector<uint8_t> Packed(const Fields& fields) {
  std::vector<uint8_t> out;
  uint64_t bit = 0;
  for (const auto& [v, n] : fields)
    for (uint32_t i = 0; i < n; ++i, ++bit) {
      if (bit % 8 == 0) out.push_back(0);
      out.back() |= uint8_t(((v >> i) & 1u) << (bit % 8));
    }
  while (out.size() % 4) out.push_back(0);
  return out;
}

Fields RandomFields(uint32_t seed, size_t count) {
  std::mt19937 rng(seed);
  Fields f;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t n = rng() % 33;
    f.push_back({n == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << n) - 1u), n});
  }
  return f;
}

TEST(LsbBitWriter, BothSinksPackTheFieldsLeastSignificantFirst) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Fields fields = RandomFields(seed, 500);
    const std::vector<uint8_t> want = Packed(fields);
    veld::GrowingBitWriter g;
    std::vector<uint8_t> buffer(want.size() + 64, 0xEE);
    veld::FixedBitWriter f(buffer.data(), buffer.size());
    uint64_t bits = 0;
    for (const auto& [v, n] : fields) {
      g.Put(v, n);
      f.Put(v, n);
      bits += n;
    }
    EXPECT_EQ(g.BitCount(), bits);
    g.AlignWord();
    EXPECT_EQ(g.Bytes(), want);
    ASSERT_EQ(f.Finish(), want.size());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + ptrdiff_t(want.size())), want);
    EXPECT_EQ(buffer[want.size()], 0xEE);
  }
}

TEST(LsbBitWriter, MasksValuesAndKeepsAPartialLastByte) {
  veld::GrowingBitWriter w;
  w.Put(0xFFFFFFFFu, 3);  // only the low three bits count
  w.Put(0, 0);
  w.PutBit(0xFEu);  // bit 0 only
  w.Put(0x5u, 3);
  EXPECT_EQ(w.BitCount(), 7u);
  EXPECT_EQ(w.Bytes(), std::vector<uint8_t>{0x57});
}

TEST(LsbBitWriter, FixedBufferDropsWholeWordsThatDoNotFit) {
  std::vector<uint8_t> buffer(10, 0xEE);
  veld::FixedBitWriter w(buffer.data(), buffer.size());
  for (uint32_t i = 0; i < 5; ++i) w.Put(0x01010101u * (i + 1), 32);
  EXPECT_EQ(w.Finish(), 8u);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2, 0xEE, 0xEE}));
}

TEST(LsbBitWriter, AppendIsBitExactConcatenation) {
  const Fields a = RandomFields(7, 37), b = RandomFields(8, 53);
  veld::GrowingBitWriter wa, wb, whole;
  for (const auto& [v, n] : a) wa.Put(v, n), whole.Put(v, n);
  for (const auto& [v, n] : b) wb.Put(v, n), whole.Put(v, n);
  wa.Append(wb);
  EXPECT_EQ(wa.BitCount(), whole.BitCount());
  EXPECT_EQ(wa.Bytes(), whole.Bytes());
}

}  // namespace
