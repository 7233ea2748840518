// Every kernel at every feature level the processor has gives exactly what the plain
// kernel gives, on random, extreme, sparse and DC-only inputs.
#include <gtest/gtest.h>

#include "tests/support/dsp_check.h"

namespace {

TEST(Dsp, EveryKernelMatchesThePlainOneAtEveryLevel) {
  veld::dsp::DspFunctions plain{};
  veld::dsp::DspInit(&plain, 0);
  for (const dspcheck::Level& level : dspcheck::Levels()) {
    veld::dsp::DspFunctions simd{};
    veld::dsp::DspInit(&simd, level.features);
    for (const dspcheck::Kernel& k : dspcheck::Kernels()) {
      std::mt19937 rng(11);
      dspcheck::Input in;
      for (int round = 0; round < 4000; ++round) {
        in.Fill(rng, round);
        std::vector<uint8_t> want, got;
        k.run(plain, in, &want);
        k.run(simd, in, &got);
        ASSERT_EQ(want, got) << k.name << " at " << level.name << ", round " << round;
      }
    }
  }
}

// The plain transform against values worked out by hand: a DC alone gives one flat
// block, and outputs wrap instead of saturating.
TEST(Dsp, PlainTransformKnownValues) {
  veld::dsp::DspFunctions d{};
  veld::dsp::DspInit(&d, 0);
  int16_t coef[64] = {};
  uint32_t table[64];
  for (uint32_t& t : table) t = 65536;
  coef[0] = 1016;  // (1016 x 65536) >> 11 = 32512; (32512 + 127) >> 8 = 127
  uint8_t out[64];
  d.itx8x8(coef, table, out);
  for (uint8_t v : out) EXPECT_EQ(v, 127);
  coef[0] = 1024;  // 32768 -> 128
  d.itx8x8(coef, table, out);
  for (uint8_t v : out) EXPECT_EQ(v, 128);
  coef[0] = 2048;  // 65536 -> 256, which wraps to 0
  d.itx8x8(coef, table, out);
  for (uint8_t v : out) EXPECT_EQ(v, 0);
}

}  // namespace
