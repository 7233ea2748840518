// The fast coefficient and residue readers against a plain model that reads the
// significance list one flag at a time, on arbitrary bits: sparse, dense and mixed
// streams, so that every list mode, the group short-cut and long runs of zero flags
// are taken, and a damaged block reads exactly as the model says.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "veld/bits/bit_reader.h"
#include "veld/video/coef_reader.h"
#include "veld/video/scan_tables.h"

namespace {

using namespace veld::video;

// The list in the order it is read: a pass visits every entry, a 0 flag keeps it; new
// single-coefficient entries go in front of the next pass, new group entries at the back
// of this one.
bool ModelCoefficients(BitReader& r, int16_t coef[64]) {
  const uint32_t b = ReadBits(r, 4);
  if (b == 0) return false;
  std::vector<uint8_t> list = {4 << 2, 24 << 2, 44 << 2, 1 << 2 | 3, 2 << 2 | 3, 3 << 2 | 3};
  for (int bits = static_cast<int>(b) - 1; bits >= 0; --bits) {
    std::vector<uint8_t> front, kept;
    auto value = [&](int s) {
      int32_t m = (bits ? static_cast<int32_t>(ReadBits(r, static_cast<uint32_t>(bits))) : 0) + (1 << bits);
      coef[kCoefScan[s]] = static_cast<int16_t>(ReadBit(r) ? -m : m);
    };
    auto group = [&](int s) {
      for (int k = s; k < s + 4; ++k) {
        if (ReadBit(r))
          front.insert(front.begin(), static_cast<uint8_t>(k << 2 | 3));
        else
          value(k);
      }
    };
    for (size_t i = 0; i < list.size();) {
      const uint8_t e = list[i];
      if (!ReadBit(r)) {
        kept.push_back(e);
        ++i;
        continue;
      }
      const int s = e >> 2;
      switch (e & 3) {
        case 0: list[i] = static_cast<uint8_t>((s + 4) << 2 | 1); group(s); break;
        case 1:
          list[i] = static_cast<uint8_t>(s << 2 | 2);
          for (int k = 1; k <= 3; ++k) list.push_back(static_cast<uint8_t>((s + 4 * k) << 2 | 2));
          break;
        case 2: ++i; group(s); break;
        default: ++i; value(s); break;
      }
    }
    list = front;
    list.insert(list.end(), kept.begin(), kept.end());
  }
  return true;
}

// Random bytes where a 1 bit has probability `ones` in 256; the first nibble (the pass
// count) is drawn separately so that every count occurs.
std::vector<uint8_t> RandomBits(std::mt19937& rng, uint32_t ones, size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  for (size_t i = 0; i < bytes * 8; ++i)
    if (rng() % 256 < ones) out[i / 8] = static_cast<uint8_t>(out[i / 8] | 1u << (i % 8));
  out[0] = static_cast<uint8_t>((out[0] & 0xF0) | (rng() % 16));
  return out;
}

TEST(CoefficientReader, ArbitraryBitsReadAsTheModelReadsThem) {
  std::mt19937 rng(7);
  const uint32_t densities[] = {8, 40, 128, 200, 250};
  for (int round = 0; round < 20000; ++round) {
    // Short streams run into the end of the data, where bits read as 0.
    const size_t bytes = round % 7 == 0 ? 1 + rng() % 12 : 200;
    std::vector<uint8_t> data = RandomBits(rng, densities[round % 5], bytes);
    BitReader fast, model;
    BitReaderStart(&fast, data.data(), data.data() + data.size());
    model = fast;
    int16_t got[64] = {}, want[64] = {};
    const bool got_ac = TransformReadCoefficients(fast, got);
    const bool want_ac = ModelCoefficients(model, want);
    ASSERT_EQ(got_ac, want_ac) << round;
    ASSERT_EQ(BitReaderConsumed(fast), BitReaderConsumed(model)) << round;
    for (int k = 0; k < 64; ++k) ASSERT_EQ(got[k], want[k]) << round << " at " << k;
  }
}

}  // namespace
