// The fast transforms against their defining sums, evaluated in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "veld/audio/audio_transform.h"

namespace {

const double kPi = 3.14159265358979323846;

// The generator is seeded explicitly, so a failing length fails again with the same data on the
// next run.
std::vector<float> RandomVector(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// Gives the scale for the relative error checks, since output size grows with the length.
double MaxAbs(const std::vector<float>& v) {
  double m = 0;
  for (float x : v) m = std::max(m, std::fabs(double{x}));
  return m;
}

// The sum spells out the packed layout: c[0] is the constant term, c[1] the alternating one, both
// at half weight, then cosine and sine pairs. For n = 4 that is only c[2] and c[3] with j = 1.
TEST(AudioTransform, InverseRealMatchesDefinition) {
  for (uint32_t n : {4u, 8u, 64u, 512u, 2048u}) {
    const auto* t = veld::audio::TransformTablesFor(n);
    ASSERT_NE(t, nullptr);
    auto c = RandomVector(n, n);
    std::vector<float> y(n), buf(n + 2);
    veld::audio::InverseRealTransform(*t, c.data(), y.data(), buf.data());
    double worst = 0;
    for (uint32_t k = 0; k < n; ++k) {
      double s = (c[0] + c[1] * std::cos(kPi * k)) / 2;
      for (uint32_t j = 1; j < n / 2; ++j)
        s += c[2 * j] * std::cos(2 * kPi * j * k / n) + c[2 * j + 1] * std::sin(2 * kPi * j * k / n);
      worst = std::max(worst, std::fabs(s - y[k]));
    }
    // This absolute bound grows with n because up to n terms of size 1000 are added: 0.08 for n =
    // 4, about 41 for n = 2048. The relative check below it is independent of that scale.
    EXPECT_LT(worst, 2e-5 * n * 1000) << "n=" << n;
    EXPECT_LT(worst / MaxAbs(y), 1e-5) << "n=" << n;
  }
}

TEST(AudioTransform, InverseCosineMatchesDefinition) {
  for (uint32_t n : {4u, 16u, 512u, 2048u}) {
    const auto* t = veld::audio::TransformTablesFor(n);
    ASSERT_NE(t, nullptr);
    auto c = RandomVector(n, n + 1);
    // y starts as a copy because the transform overwrites its input here, while the reference sum
    // still needs the untouched coefficients in c.
    std::vector<float> y(c), buf(n + 2);
    veld::audio::InverseCosineTransform(*t, y.data(), y.data(), buf.data());  // in place
    double worst = 0;
    for (uint32_t k = 0; k < n; ++k) {
      double s = 0;
      // Coefficient 0 enters at full weight, unlike in the real transform above.
      for (uint32_t j = 0; j < n; ++j) s += c[j] * std::cos(kPi * j * (k + 0.5) / n);
      worst = std::max(worst, std::fabs(s - y[k]));
    }
    EXPECT_LT(worst / MaxAbs(y), 1e-5) << "n=" << n;
  }
}

TEST(AudioTransform, ForwardTransformsInvertTheInverses) {
  for (uint32_t n : {8u, 512u, 4096u}) {
    const auto* t = veld::audio::TransformTablesFor(n);
    ASSERT_NE(t, nullptr);
    auto x = RandomVector(n, 7 * n);
    std::vector<float> c(n), y(n), buf(n + 2);
    // Real DFT: inverse(forward(x)) = x N / 2.
    veld::audio::ForwardRealTransform(*t, x.data(), c.data(), buf.data());
    veld::audio::InverseRealTransform(*t, c.data(), y.data(), buf.data());
    for (uint32_t k = 0; k < n; ++k) ASSERT_NEAR(y[k] * 2.0 / n, x[k], 0.01) << n << " " << k;
    // DCT with its first coefficient halved: same factor.
    veld::audio::ForwardCosineTransform(*t, x.data(), c.data(), buf.data());
    // The inverse takes c[0] at full weight, so it must be halved first. Left as it is, each
    // scaled result would be too high by c[0] / n, the mean of x.
    c[0] *= 0.5f;
    veld::audio::InverseCosineTransform(*t, c.data(), y.data(), buf.data());
    for (uint32_t k = 0; k < n; ++k) ASSERT_NEAR(y[k] * 2.0 / n, x[k], 0.01) << n << " " << k;
  }
}

// The forward sum carries no scale factor, which is why a round trip needs the 2 / n.
TEST(AudioTransform, ForwardCosineMatchesDefinition) {
  const uint32_t n = 64;
  const auto* t = veld::audio::TransformTablesFor(n);
  auto x = RandomVector(n, 99);
  std::vector<float> c(n), buf(n + 2);
  veld::audio::ForwardCosineTransform(*t, x.data(), c.data(), buf.data());
  for (uint32_t j = 0; j < n; ++j) {
    double s = 0;
    for (uint32_t k = 0; k < n; ++k) s += x[k] * std::cos(kPi * j * (k + 0.5) / n);
    EXPECT_NEAR(c[j], s, 0.05) << j;
  }
}

// Equal pointers show that a length's tables are shared between calls. Length 2 is a power of two
// and is refused all the same, so callers must check for null.
TEST(AudioTransform, TablesAreSharedPerLengthAndOnlyForPowersOfTwo) {
  EXPECT_EQ(veld::audio::TransformTablesFor(1024), veld::audio::TransformTablesFor(1024));
  EXPECT_EQ(veld::audio::TransformTablesFor(1000), nullptr);
  EXPECT_EQ(veld::audio::TransformTablesFor(2), nullptr);
  EXPECT_EQ(veld::audio::TransformTablesFor(0), nullptr);
}

}  // namespace
