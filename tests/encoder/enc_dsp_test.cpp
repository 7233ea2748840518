// Every SIMD block kernel of the encoder gives exactly what the plain one gives.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/cpu.h"
#include "veld/enc/enc_dsp.h"

namespace {

TEST(EncDsp, SimdKernelsMatchPlain) {
  const EncDsp plain = EncDspFor(0);
  const uint32_t detected = platform::CpuDetectedFeatures();
  std::mt19937 rng(7);
  for (uint32_t features : {uint32_t{VELD_CPU_SSE2}, uint32_t{VELD_CPU_SSE2 | VELD_CPU_AVX2}}) {
    if ((features & detected) != features) continue;
    const EncDsp simd = EncDspFor(features);
    for (int round = 0; round < 2000; ++round) {
      const int32_t pitch = 8 + static_cast<int32_t>(rng() % 40);
      std::vector<uint8_t> a(64), b(64), ref(static_cast<size_t>(pitch) * 8);
      // Extremes as well as random samples, to reach the largest sums.
      const int mode = round % 3;
      for (auto* v : {&a, &b, &ref})
        for (uint8_t& x : *v) x = mode == 0 ? static_cast<uint8_t>(rng()) : (rng() & 1) ? 255 : 0;
      if (mode == 2) std::fill(b.begin(), b.end(), 255 - a[0]);
      EXPECT_EQ(plain.sad8x8(a.data(), ref.data(), pitch), simd.sad8x8(a.data(), ref.data(), pitch));
      EXPECT_EQ(plain.ssd8x8(a.data(), b.data()), simd.ssd8x8(a.data(), b.data()));
      EXPECT_EQ(plain.ssd8x8Pitch(a.data(), ref.data(), pitch), simd.ssd8x8Pitch(a.data(), ref.data(), pitch));
    }
  }
}

}  // namespace
