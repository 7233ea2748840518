/*
 * Checks the block transform, the quantiser tables and the coefficient and residue readers. A slow
 * reference transform that skips nothing is compared bit for bit with the library's on random
 * blocks. The readers are tested by a round trip: the writers code known values, the reader
 * decodes them, and a marker written straight after must come next, which shows that the reader
 * used exactly its own bits. Random input comes from generators with fixed seeds, so a failing
 * round number can be reproduced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "veld/bits/bit_reader.h"
#include "veld/enc/bit_writer.h"
#include "veld/enc/coef_writer.h"
#include "veld/video/coef_reader.h"
#include "veld/video/quant_tables.h"
#include "veld/video/scan_tables.h"
#include "veld/video/transform.h"

using namespace veld::video;

namespace {

// Reference transform: every column and row through the full 8-point transform, in
// 64-bit arithmetic wrapped to 32 bits after each step.
int32_t W(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); }
// The constants have 11 fraction bits: 2896 / 2048 is about 1.414. The product is wrapped to 32
// bits before the shift, so large inputs overflow in a defined way.
int32_t M(int32_t k, int32_t x) { return W(static_cast<int64_t>(x) * k) >> 11; }
// With stride 8 this transforms a column, with stride 1 a row; results are written at the same
// stride.
void Ref8(const int32_t* s, int stride, int32_t* o) {
  int32_t s0 = s[0], s1 = s[stride], s2 = s[2 * stride], s3 = s[3 * stride], s4 = s[4 * stride],
          s5 = s[5 * stride], s6 = s[6 * stride], s7 = s[7 * stride];
  int32_t a0 = W(int64_t{s0} + s4), a1 = W(int64_t{s0} - s4), a2 = W(int64_t{s2} + s6), a3 = M(2896, W(int64_t{s2} - s6));
  int32_t a4 = W(int64_t{s5} + s3), a5 = W(int64_t{s5} - s3), a6 = W(int64_t{s1} + s7), a7 = W(int64_t{s1} - s7);
  int32_t b0 = W(int64_t{a4} + a6), b1 = M(3784, W(int64_t{a5} + a7));
  // b2, b3 and b4 each build on the one before. Since M drops fraction bits, an algebraically
  // equal form in another order could differ in the last bit and fail the exact comparison.
  int32_t b2 = W(int64_t{M(-5352, a5)} - b0 + b1);
  int32_t b3 = W(int64_t{M(2896, W(int64_t{a6} - a4))} - b2);
  int32_t b4 = W(int64_t{M(2217, a7)} + b3 - b1);
  int32_t out[8] = {W(int64_t{a0} + a2 + b0), W(int64_t{a1} + a3 - a2 + b2), W(int64_t{a1} - a3 + a2 + b3),
                    W(int64_t{a0} - a2 - b4),  W(int64_t{a0} - a2 + b4),      W(int64_t{a1} - a3 + a2 - b3),
                    W(int64_t{a1} + a3 - a2 - b2), W(int64_t{a0} + a2 - b0)};
  for (int k = 0; k < 8; ++k) o[k * stride] = out[k];
}
// Columns go first, then rows. With 1016 in c[0] and t[0] = 65536, d[0] is 1016 * 65536 >> 11 =
// 32512; both passes spread it unchanged over the block, and (32512 + 127) >> 8 gives 127
// everywhere.
void RefBlock(const int16_t* c, const uint32_t* t, uint8_t* out) {
  int32_t d[64], tmp[64], row[8];
  for (int n = 0; n < 64; ++n) d[n] = W(int64_t{c[n]} * static_cast<int64_t>(t[n])) >> 11;
  for (int col = 0; col < 8; ++col) Ref8(d + col, 8, tmp + col);
  for (int r = 0; r < 8; ++r) {
    Ref8(tmp + r * 8, 1, row);
    // Adding 127 instead of 128 makes an exact half round down: 128 gives 0, while 160 gives 1.
    // The cast keeps the low 8 bits and does not clamp.
    for (int k = 0; k < 8; ++k) out[r * 8 + k] = static_cast<uint8_t>(W(int64_t{row[k]} + 127) >> 8);
  }
}

// At quantiser 0 the sample is (dc * 32 + 127) >> 8, modulo 256. So 4 gives 255 >> 8 = 0, 5 gives
// 287 >> 8 = 1, 2047 gives 256, which wraps to 0, and -8 gives -1, which wraps to 255.
TEST(Transform, DcOnlyBlocksGiveFlatSamplesThatWrap) {
  struct {
    int16_t dc;
    uint8_t sample;
  } cases[] = {{1016, 127}, {0, 0}, {2047, 0}, {2048, 0}, {2040, 255}, {-8, 255}, {4, 0}, {5, 1}};
  for (auto c : cases) {
    int16_t coef[64] = {c.dc};
    uint8_t out[64];
    TransformIntraPut(coef, QuantIntraTable(0), out, 8);
    for (uint8_t s : out) ASSERT_EQ(s, c.sample) << c.dc;
  }
}

// At most nine coefficients are set, so many columns and rows stay zero and the shortcuts get
// used. Both sides take the same table, so a wrong table entry would not show here; the
// QuantTables test pins those.
TEST(Transform, SkippedColumnsAndRowsMatchTheFullTransformOnRandomBlocks) {
  uint64_t s = 12345;
  auto next = [&] { return s = s * 6364136223846793005ull + 1442695040888963407ull, static_cast<uint32_t>(s >> 33); };
  for (int round = 0; round < 20000; ++round) {
    int16_t coef[64] = {};
    int n = static_cast<int>(next() % 10);
    for (int i = 0; i < n; ++i) {
      int k = static_cast<int>(next() % 64);
      // Every third round spans -32767 to 32767 to provoke 32-bit wrapping; the others stay within
      // -100 to 100.
      int32_t v = round % 3 == 0 ? static_cast<int32_t>(next() % 65535) - 32767 : static_cast<int32_t>(next() % 201) - 100;
      coef[round % 5 == 0 ? k % 8 : k] = static_cast<int16_t>(v);  // some blocks only in row 0
    }
    const uint32_t* t = (round & 1) ? QuantInterTable(static_cast<int>(next() % 16)) : QuantIntraTable(static_cast<int>(next() % 16));
    uint8_t a[64], b[64];
    TransformBlock(coef, t, a);
    RefBlock(coef, t, b);
    ASSERT_EQ(0, memcmp(a, b, 64)) << round;
  }
}

// These are exact integers because a table value is multiplied into a coefficient before any bits
// are dropped, so being off by one can change a sample.
TEST(QuantTables, RuleAndListedExceptions) {
  EXPECT_EQ(QuantIntraTable(0)[0], 65536u);
  EXPECT_EQ(QuantIntraTable(0)[1], 90901u);
  EXPECT_EQ(QuantIntraTable(0)[2], 85627u);
  EXPECT_EQ(QuantInterTable(0)[2], 90979u);
  EXPECT_EQ(QuantIntraTable(3)[0], 131072u);     // x 2
  EXPECT_EQ(QuantInterTable(1)[1], 128776u);     // 96582.360 x 4/3 = 128776.48
  EXPECT_EQ(QuantIntraTable(5)[0], 229376u);     // x 7/2
  EXPECT_EQ(QuantIntraTable(2)[21], 203231u);
  EXPECT_EQ(QuantIntraTable(14)[53], 2250252u);
  EXPECT_EQ(QuantInterTable(6)[27], 498385u);
  EXPECT_EQ(QuantInterTable(14)[19], 4493140u);
  EXPECT_EQ(QuantInterTable(15)[63], 452718u);   // 10289.049 x 44 = 452718.156
}

TEST(Transform, InterAndResidueAddWrapModulo256) {
  uint8_t src[64], dst[64];
  // The sources run from 250 to 255 and then 0 to 3, so adding 8 wraps some of them: 250 becomes
  // 2, where a clamping add would give 255.
  for (int k = 0; k < 64; ++k) src[k] = static_cast<uint8_t>(250 + k % 10);
  int16_t coef[64] = {64};  // +8 everywhere at quantiser 0
  TransformInterAdd(coef, QuantInterTable(0), dst, 8, src, 8);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(dst[k], static_cast<uint8_t>(src[k] + 8));
  // Residue values are indexed in scan order, so res[1] lands at kCoefScan[1] in the block.
  int32_t res[64] = {};
  res[1] = 193;  // a wide value: adds as -63
  res[63] = -1;
  TransformResidueAdd(res, dst, src, 8);
  EXPECT_EQ(dst[kCoefScan[1]], static_cast<uint8_t>(src[kCoefScan[1]] + 193));
  EXPECT_EQ(dst[63], static_cast<uint8_t>(src[63] - 1));
  EXPECT_EQ(dst[0], src[0]);
}

TEST(CoefficientReader, SingleCoefficientStream) {
  // b = 1; pass at bits 0: the three mode-0 entries say 0, index 1 says 1 and reads a
  // sign of 0 (+1), indices 2 and 3 say 0; then the quantiser index would follow.
  veld::enc::BitWriter w;
  w.Put(1, 4);
  for (uint32_t b : {0u, 0u, 0u, 1u, 0u, 0u, 0u}) w.PutBit(b);
  w.Put(0xB, 4);
  auto bytes = w.Bytes();
  BitReader r;
  BitReaderStart(&r, bytes.data(), bytes.data() + bytes.size());
  int16_t coef[64] = {};
  TransformReadCoefficients(r, coef);
  EXPECT_EQ(coef[kCoefScan[1]], 1);
  // The marker is found only if the reader took exactly the 4 + 7 bits before it.
  EXPECT_EQ(ReadBits(r, 4), 0xBu);
}

TEST(CoefficientReader, WrittenCoefficientsReadBackIncludingExtremes) {
  uint64_t s = 99;
  auto next = [&] { return s = s * 6364136223846793005ull + 1442695040888963407ull, static_cast<uint32_t>(s >> 33); };
  for (int round = 0; round < 3000; ++round) {
    int16_t in[64] = {};
    int n = static_cast<int>(next() % 64);
    for (int i = 0; i < n; ++i) {
      int32_t v = static_cast<int32_t>(next() % 65535) - 32767;
      // Odd rounds shift by 0 to 14 bits, so that small magnitudes turn up as often as large ones.
      if (round % 2) v >>= static_cast<int>(next() % 15);
      // Index 0 is left out, as this reader fills positions 1 to 63 only. `in` is in scan order,
      // whereas the reader stores at kCoefScan[k]. A position drawn twice keeps its last value.
      in[1 + next() % 63] = static_cast<int16_t>(v);
    }
    if (round == 0) in[63] = 32767, in[1] = -32767;
    veld::enc::BitList bits;
    veld::enc::EncWriteCoefficients(bits, in);
    veld::enc::BitWriter w;
    bits.WriteTo(w);
    w.Put(0x3C, 7);
    auto bytes = w.Bytes();
    BitReader r;
    BitReaderStart(&r, bytes.data(), bytes.data() + bytes.size());
    int16_t coef[64] = {};
    TransformReadCoefficients(r, coef);
    for (int k = 1; k < 64; ++k) ASSERT_EQ(coef[kCoefScan[k]], in[k]) << round << " " << k;
    ASSERT_EQ(ReadBits(r, 7), 0x3Cu);
  }
}

TEST(ResidueReader, StopsRightAfterTheCountedOperationMidPass) {
  // Value count 0: one operation. e = 0; the mode-0 entries say 0, the (0, mode 2)
  // entry says 1, index 0 reads 0 (a value now) and its sign 0: +1. Decoding stops
  // there, in the middle of the group; the following bits are the next block's.
  veld::enc::BitWriter w;
  w.Put(0, 7);
  w.Put(0, 3);
  for (uint32_t b : {0u, 0u, 0u, 1u, 0u, 0u}) w.PutBit(b);
  w.Put(0x2AA, 10);
  auto bytes = w.Bytes();
  BitReader r;
  BitReaderStart(&r, bytes.data(), bytes.data() + bytes.size());
  int32_t res[64] = {};
  // The caller reads the 7-bit count and passes it on; the reader then starts at the bit after it.
  TransformReadResidue(r, res, ReadBits(r, 7));
  EXPECT_EQ(res[0], 1);
  EXPECT_EQ(ReadBits(r, 10), 0x2AAu);
}

TEST(ResidueReader, OnlyRefinementOnesCountAndValuesStayWide) {
  uint64_t s = 5;
  auto next = [&] { return s = s * 6364136223846793005ull + 1442695040888963407ull, static_cast<uint32_t>(s >> 33); };
  veld::enc::EncRng rng(3);
  for (int round = 0; round < 3000; ++round) {
    int32_t in[64] = {};
    int n = static_cast<int>(next() % 12);
    for (int i = 0; i < n; ++i) in[next() % 64] = static_cast<int32_t>(next() % 511) - 255;
    if (round == 0) in[5] = 193;  // passes 127 by refinement and keeps growing
    int32_t want[64];
    veld::enc::BitList bits;
    veld::enc::EncWriteResidue(bits, in, want, round % 3 == 2 ? &rng : nullptr);
    // The 7-bit count stands for one operation more than its value, so a block holds at most 128.
    // Beyond that `want` may differ from `in`, and the decoder is held to `want`.
    if (veld::enc::EncResidueOperations(in) <= 128) {
      for (int k = 0; k < 64; ++k) ASSERT_EQ(want[k], in[k]);
    }
    veld::enc::BitWriter w;
    bits.WriteTo(w);
    w.Put(0x1F, 5);
    auto bytes = w.Bytes();
    BitReader r;
    BitReaderStart(&r, bytes.data(), bytes.data() + bytes.size());
    int32_t res[64] = {};
    TransformReadResidue(r, res, ReadBits(r, 7));
    for (int k = 0; k < 64; ++k) ASSERT_EQ(res[k], want[k]) << round;
    ASSERT_EQ(ReadBits(r, 5), 0x1Fu);
  }
}

}  // namespace
