/*
 * Checks the bit reader first on small hand-built words, then on a long random stream from the bit
 * writer. Fields come out lowest bit first from little-endian 32-bit words and may straddle two of
 * them. The reported end counts whole words that consumed bits have touched, but stops at the end
 * of the data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "veld/bits/bit_reader.h"
#include "veld/enc/bit_writer.h"

namespace {

// Writes each word low byte first by shifting, so the test data is the same on any host.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}

// The widths 4 + 8 + 20 use up exactly 32 bits.
TEST(BitReader, ReadsLeastSignificantBitFirstAcrossWords) {
  auto b = Words({0x89ABCDEFu, 0x01234567u});
  BitReader r;
  BitReaderStart(&r, b.data(), b.data() + b.size());
  EXPECT_EQ(ReadBits(r, 4), 0xFu);
  EXPECT_EQ(ReadBits(r, 8), 0xDEu);
  EXPECT_EQ(ReadBits(r, 20), 0x89ABCu);
  // Exactly at the end of the first word: one word used, and the next bit is bit 0 of
  // the second word.
  EXPECT_EQ(BitReaderEndOffset(r), 4u);
  EXPECT_EQ(ReadBit(r), 1u);
  EXPECT_EQ(BitReaderEndOffset(r), 8u);
}

// The three bits left are 101, so the result is 0x7FF8 | 5 = 0x7FFD.
TEST(BitReader, FifteenBitsWithThreeLeftTakeThoseAsLowBits) {
  auto b = Words({0xA0000000u, 0x00000FFFu});
  BitReader r;
  BitReaderStart(&r, b.data(), b.data() + b.size());
  ReadBits(r, 29);
  EXPECT_EQ(ReadBits(r, 15), (0xFFFu << 3) | 0x5u);
}

TEST(BitReader, PeekIntoTheNextWordDoesNotCountIt) {
  auto b = Words({0xFFFFFFFFu, 0x12345678u});
  BitReader r;
  BitReaderStart(&r, b.data(), b.data() + b.size());
  ReadBits(r, 30);
  // Two ones remain in the first word, and 13 bits of the second go above them: 0x59E0 | 3 =
  // 0x59E3.
  EXPECT_EQ(PeekBits(r, 15), 0x3u | (0x5678u << 2 & 0x7FFCu));
  SkipBits(r, 2);
  EXPECT_EQ(BitReaderEndOffset(r), 4u);
  EXPECT_EQ(BitReaderEnd(r), b.data() + 4);
}

TEST(BitReader, BitsPastTheEndOfTheDataAreZero) {
  std::vector<uint8_t> b = {0xFF, 0xFF, 0xFF, 0xFF, 0x81};
  BitReader r;
  BitReaderStart(&r, b.data(), b.data() + b.size());
  EXPECT_EQ(ReadBits(r, 16), 0xFFFFu);
  EXPECT_EQ(ReadBits(r, 24), 0x81FFFFu);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ReadBits(r, 31), 0u);
  // The data is 5 bytes long, so the end is 5 and not the word boundary at 8.
  EXPECT_EQ(BitReaderEnd(r), b.data() + b.size());  // never past the end
}

TEST(BitReader, UnalignedStartAndRandomFieldsRoundTripWithTheWriter) {
  veld::enc::EncRng rng(7);
  veld::enc::BitWriter w;
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  for (int i = 0; i < 5000; ++i) {
    // Widths stay within 1 to 31, which keeps the shift in the mask below defined.
    uint32_t n = 1 + rng.Below(31);
    uint32_t v = rng.Next() & ((1u << n) - 1u);
    fields.emplace_back(v, n);
    w.Put(v, n);
  }
  std::vector<uint8_t> bytes = w.Bytes();
  std::vector<uint8_t> shifted(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);  // start at an odd address
  BitReader r;
  BitReaderStart(&r, shifted.data() + 1, shifted.data() + shifted.size());
  for (auto [v, n] : fields) ASSERT_EQ(ReadBits(r, n), v);
  EXPECT_EQ(BitReaderConsumed(r), w.BitCount());
}

}  // namespace
