// Colours survive the way through the encoder at quality 100 and back through the player's
// conversion: flat colours come back as near as the player's arithmetic allows (exactly for
// black, white, the primaries and the secondaries), and a photograph-like picture keeps its
// mean colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/png_files.h"
#include "tests/support/temp_files.h"
#include "veld/convert/convert_arith.h"
#include "veld/convert/veld_convert.h"
#include "veld/enc/rgb_to_yuv.h"
#include "veld/format/veld_movie.h"
#include "veld/timing/timing.h"

namespace {

struct Rgb {
  int r, g, b;
};

int Distance(const Rgb& a, const Rgb& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The player's arithmetic for the 24- and 32-bit formats, taken from its own code.
Rgb Player(uint32_t y, uint32_t u, uint32_t v) {
  const int16_t bias[3] = {veld::convert::kLaneBiasR, veld::convert::kLaneBiasG, veld::convert::kLaneBiasB};
  int32_t c[3];
  veld::convert::LanePixel(y, u, v, bias, c);
  return {c[0] >> 4, c[1] >> 4, c[2] >> 4};
}

// The least squared error any sample triple reaches for a colour.
int BestReachable(const Rgb& want) {
  int best = 1 << 30;
  for (uint32_t u = 0; u < 256; ++u)
    for (uint32_t v = 0; v < 256; ++v)
      for (uint32_t y = 0; y < 256; ++y) best = std::min(best, Distance(Player(y, u, v), want));
  return best;
}

Rgb Convert(const Rgb& c) {
  const uint8_t px[4] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
  uint8_t y, u, v;
  veld::enc::EncRgbToYuv420(px, 1, 1, 4, &y, 1, &u, &v, 1);
  return Player(y, u, v);
}

TEST(ColourConversion, MatchesThePlayersArithmetic) {
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    const uint8_t y = uint8_t(rng()), u = uint8_t(rng()), v = uint8_t(rng());
    uint8_t rgb[3];
    veld::enc::EncYuvToRgb(y, u, v, rgb);
    const Rgb p = Player(y, u, v);
    ASSERT_EQ(rgb[0], p.r);
    ASSERT_EQ(rgb[1], p.g);
    ASSERT_EQ(rgb[2], p.b);
  }
}

// For flat colours the search finds the best the player can show.
TEST(ColourConversion, FlatColoursReachTheBestThePlayerShows) {
  const Rgb cases[] = {{128, 128, 128}, {0, 0, 0}, {255, 255, 255}, {20, 20, 20}, {200, 30, 90}, {12, 240, 180}};
  for (const Rgb& c : cases)
    EXPECT_EQ(Distance(Convert(c), c), BestReachable(c)) << c.r << "," << c.g << "," << c.b;
}

// A 2x2 square of nearby colours, as in pictures: the chosen samples are no worse than any
// pair of chroma samples next to them with each pixel's best luma.
TEST(ColourConversion, SquaresTakeTheirBestNearbyChroma) {
  std::mt19937 rng(9);
  int best = 0;
  long chosen_total = 0, nearby_total = 0;
  for (int n = 0; n < 300; ++n) {
    uint8_t px[16];
    const int base[3] = {int(rng() % 256), int(rng() % 256), int(rng() % 256)};
    for (int i = 0; i < 16; ++i)
      px[i] = uint8_t(i % 4 == 3 ? 255 : std::clamp(base[i % 4] + int(rng() % 25) - 12, 0, 255));
    uint8_t y[4], u, v;
    veld::enc::EncRgbToYuv420(px, 2, 2, 8, y, 2, &u, &v, 1);
    auto cost = [&](int cu, int cv, const uint8_t* lumas) {
      int e = 0;
      for (int i = 0; i < 4; ++i) {
        const Rgb want{px[4 * i], px[4 * i + 1], px[4 * i + 2]};
        if (lumas) {
          e += Distance(Player(lumas[i], uint32_t(cu), uint32_t(cv)), want);
        } else {
          int best = 1 << 30;
          for (uint32_t l = 0; l < 256; ++l) best = std::min(best, Distance(Player(l, uint32_t(cu), uint32_t(cv)), want));
          e += best;
        }
      }
      return e;
    };
    const int chosen = cost(u, v, y);
    int nearby = cost(u, v, nullptr);
    ASSERT_EQ(chosen, nearby) << n;  // each pixel has its best luma for the chosen chroma
    for (int du = -2; du <= 2; ++du)
      for (int dv = -2; dv <= 2; ++dv) {
        if (u + du < 0 || u + du > 255 || v + dv < 0 || v + dv > 255) continue;
        nearby = std::min(nearby, cost(u + du, v + dv, nullptr));
      }
    // The descent may stop in a small dip of the error surface now and then, at little cost.
    chosen_total += chosen;
    nearby_total += nearby;
    best += chosen == nearby;
  }
  std::printf("best nearby chroma in %d of 300 squares, error %ld against %ld\n", best, chosen_total, nearby_total);
  EXPECT_GE(best, 260);
  EXPECT_LE(chosen_total, nearby_total * 101 / 100);
}

// Encodes the picture with the command-line encoder at quality 100 and returns the first
// frame as the player converts it (R, G, B per pixel).
std::vector<uint8_t> ThroughTheMovie(const std::string& dir, int w, int h, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out;
  const std::string png = dir + "/pic.png", movie = dir + "/pic.veld";
  EXPECT_TRUE(testsupport::WritePng(png, w, h, rgb));
  const std::string cmd = std::string(VELDENC_PATH) + " -q --quality 100 " + png + " -o " + movie + " 2>/dev/null";
  EXPECT_EQ(0, std::system(cmd.c_str()));
  const std::vector<uint8_t> bytes = testsupport::ReadAll(movie);
  VeldMovie* m = VeldOpenMemory(bytes.data(), bytes.size(), VELD_OPEN_IN_MEMORY | VELD_OPEN_NO_BG_READ);
  EXPECT_NE(m, nullptr) << VeldLastError();
  if (!m) return out;
  EXPECT_EQ(VeldDecodeFrame(m), 0);
  std::vector<uint8_t> rgbx(static_cast<size_t>(w) * h * 4);
  VeldConvertWholeFrame(m, Rgbx32 | VELD_COPY_DRAW_LATE, rgbx.data(), w * 4, h, 0, 0);
  VeldClose(m);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
    out.insert(out.end(), {rgbx[4 * i], rgbx[4 * i + 1], rgbx[4 * i + 2]});
  return out;
}

class ColourRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("colour");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

// Flat 16x16 patches: black, white, the primaries and secondaries come back exactly, a grey
// ramp within one level per channel, and every patch as the conversion chose it.
TEST_F(ColourRoundTrip, FlatColoursAtQuality100) {
  std::vector<Rgb> colours = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                              {0, 0, 255}, {255, 255, 0},   {0, 255, 255}, {255, 0, 255}};
  const size_t exact = colours.size();
  for (int g = 0; g <= 255; g += 15) colours.push_back({g, g, g});
  colours.push_back({128, 128, 128});
  const int cols = 8, rows = static_cast<int>((colours.size() + cols - 1) / cols);
  const int w = 16 * cols, h = 16 * rows;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t k = static_cast<size_t>(y / 16 * cols + x / 16);
      const Rgb c = k < colours.size() ? colours[k] : Rgb{0, 0, 0};
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = uint8_t(c.r);
      p[1] = uint8_t(c.g);
      p[2] = uint8_t(c.b);
    }
  const std::vector<uint8_t> got = ThroughTheMovie(dir, w, h, rgb);
  ASSERT_EQ(got.size(), rgb.size());
  for (size_t k = 0; k < colours.size(); ++k) {
    const Rgb& want = colours[k];
    const Rgb planned = Convert(want);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* p = &got[((k / cols * 16 + y) * static_cast<size_t>(w) + k % cols * 16 + x) * 3];
        const Rgb seen{p[0], p[1], p[2]};
        ASSERT_EQ(Distance(seen, planned), 0) << "patch " << k << ": " << seen.r << "," << seen.g << "," << seen.b;
        if (k < exact) {
          ASSERT_EQ(Distance(seen, want), 0) << "patch " << k;
        } else {
          ASSERT_LE(std::abs(seen.r - want.r), 1) << want.r;
          ASSERT_LE(std::abs(seen.g - want.g), 1) << want.r;
          ASSERT_LE(std::abs(seen.b - want.b), 1) << want.r;
        }
      }
  }
}

// A picture like a photograph (soft gradients, shapes, grain): no channel drifts on average.
TEST_F(ColourRoundTrip, PhotographKeepsItsMeanColour) {
  const int w = 96, h = 64;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  std::mt19937 rng(11);
  std::normal_distribution<double> grain(0.0, 4.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double sky = 60 + 120.0 * y / h, ground = 40 + 80.0 * x / w;
      const bool disc = (x - 60) * (x - 60) + (y - 24) * (y - 24) < 220;
      double r = disc ? 230 : sky * 0.6 + ground * 0.4, g = disc ? 190 : sky * 0.8, b = disc ? 60 : 200 - ground;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = uint8_t(std::clamp(r + grain(rng), 0.0, 255.0));
      p[1] = uint8_t(std::clamp(g + grain(rng), 0.0, 255.0));
      p[2] = uint8_t(std::clamp(b + grain(rng), 0.0, 255.0));
    }
  const std::vector<uint8_t> got = ThroughTheMovie(dir, w, h, rgb);
  ASSERT_EQ(got.size(), rgb.size());
  double mean[3] = {0, 0, 0};
  for (size_t i = 0; i < got.size(); ++i) mean[i % 3] += double(got[i]) - rgb[i];
  for (double& m : mean) m /= w * h;
  std::printf("mean error R %+.3f G %+.3f B %+.3f\n", mean[0], mean[1], mean[2]);
  EXPECT_LT(std::fabs(mean[0]), 0.2) << mean[0] << " " << mean[1] << " " << mean[2];
  EXPECT_LT(std::fabs(mean[1]), 0.2) << mean[0] << " " << mean[1] << " " << mean[2];
  EXPECT_LT(std::fabs(mean[2]), 0.2) << mean[0] << " " << mean[1] << " " << mean[2];
}

}  // namespace
