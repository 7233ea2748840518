// The frame fetch: the processing stages against hand-worked values and an independent
// resampler, output timing, resets, list members, reader faults and the switch reader.
#include <tovutil.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/gfile_pipeline.h"
#include "input/rla.h"
#include "platform/cpu.h"
#include "player/assets/movie_maker.h"
#include "tests/input/avi_writer.h"
#include "tests/support/temp_files.h"
#include "util/endian.h"

namespace {

using input::Frame32;
using input::ScaleFilter;
using Bytes = std::vector<uint8_t>;

// The caller must pass w * h pixels; nothing here checks the count against the size.
Frame32 Make(int32_t w, int32_t h, std::vector<uint32_t> px) {
  Frame32 f;
  f.width = w;
  f.height = h;
  f.pixels = std::move(px);
  return f;
}

// Puts the value in alpha as well, so one comparison covers four channels. v must stay within 0 to
// 255, or its high bits spill into the next channel.
uint32_t Grey(uint32_t v) { return v | (v << 8) | (v << 16) | (v << 24); }

// ---- An independent resampler: each output pixel straight from the definitions ---------

double RefKernel(ScaleFilter f, double x) {
  const double a = std::fabs(x);
  // The box is open on the left and closed on the right, so a sample lying exactly between two
  // pixels counts one of them, not both or neither.
  if (f == ScaleFilter::kBox) return (x > -0.5 && x <= 0.5) ? 1 : 0;
  if (f == ScaleFilter::kTriangle) return a < 1 ? 1 - a : 0;
  // B = C = 1/3 worked out: 7/6 a^3 - 2 a^2 + 8/9 for a < 1; -7/18 a^3 + 2 a^2 - 10/3 a + 16/9 below 2.
  if (a < 1) return 7.0 / 6 * a * a * a - 2 * a * a + 8.0 / 9;
  // Both pieces give 1/18 at a = 1 and this one reaches 0 at a = 2, so the weight has no jump
  // where the formula changes.
  if (a < 2) return -7.0 / 18 * a * a * a + 2 * a * a - 10.0 / 3 * a + 16.0 / 9;
  return 0;
}

int RefMirror(long j, int n) {
  // With a single pixel the reflection below would swing between -1 and 1 for ever, so this case
  // has to leave first. Otherwise indices reflect about the edge pixel without repeating it: for n
  // = 4, -1 becomes 1 and 4 becomes 2.
  if (n == 1) return 0;
  while (j < 0 || j >= n) j = j < 0 ? -j : 2 * (n - 1) - j;
  return int(j);
}

std::vector<double> RefLine(const std::vector<double>& in, int m, ScaleFilter f) {
  const int n = int(in.size());
  const double support = (f == ScaleFilter::kCubic ? 2 : f == ScaleFilter::kTriangle ? 1 : 0.5);
  // Shrinking stretches the kernel over more source pixels: 4 to 2 gives scale 2, so the cubic
  // reaches 4 pixels each way. Enlarging leaves it at its own width.
  const double scale = m < n ? double(n) / m : 1;
  std::vector<double> out(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    // With more than one pixel on both sides, first and last pixels coincide: 2 to 3 gives centres
    // 0, 0.5 and 1. The other formula avoids dividing by m - 1 = 0 when m is 1.
    const double c = (n > 1 && m > 1) ? double(i) * (n - 1) / (m - 1) : double(i) * n / m;
    double sum = 0, total = 0;
    // The range runs one pixel wider than the support on each side. The extra pixels cost nothing,
    // as the kernel is 0 there, and they keep floor and ceil from dropping an edge sample.
    for (long j = long(std::floor(c - support * scale)) - 1; j <= long(std::ceil(c + support * scale)) + 1; ++j) {
      const double w = RefKernel(f, (double(j) - c) / scale);
      sum += w * in[size_t(RefMirror(j, n))];
      total += w;
    }
    // Dividing by the weights actually summed keeps a flat area at its own value, even where the
    // sampled kernel doesn't add up to the scale.
    const double s = sum / total;
    // Negative cubic lobes can push a sum below 0 or above 255, hence the clamps. Adding 0.499999
    // before rounding to nearest lifts nearly any fraction to the next integer: 50.5 gives 51,
    // while an exact 50 stays 50.
    out[size_t(i)] = s >= 254.5 ? 255 : s <= 0 ? 0 : std::nearbyint(s + 0.499999);
  }
  return out;
}

// Scales rows to the new width first and then columns to the new height. RefLine returns rounded
// whole numbers, so the column pass starts from rounded values; swapping the passes or keeping
// fractions between them could change the final bytes, which the test compares exactly.
Frame32 RefScale(const Frame32& in, int w, int h, ScaleFilter f) {
  Frame32 out;
  out.Resize(w, h);
  for (int c = 0; c < 4; ++c) {
    std::vector<std::vector<double>> rows;
    for (int y = 0; y < in.height; ++y) {
      std::vector<double> line;
      for (int x = 0; x < in.width; ++x) line.push_back((in.pixels[size_t(y * in.width + x)] >> (8 * c)) & 0xFF);
      rows.push_back(RefLine(line, w, f));
    }
    for (int x = 0; x < w; ++x) {
      std::vector<double> col;
      for (int y = 0; y < in.height; ++y) col.push_back(rows[size_t(y)][size_t(x)]);
      const std::vector<double> res = RefLine(col, h, f);
      // The four channel rounds are combined with OR, so this relies on Resize giving a fresh
      // frame zeroed pixels.
      for (int y = 0; y < h; ++y) out.pixels[size_t(y * w + x)] |= uint32_t(res[size_t(y)]) << (8 * c);
    }
  }
  return out;
}

TEST(GFileScale, MatchesIndependentResamplerOnRandomSizes) {
  std::mt19937 rng(7);
  const ScaleFilter filters[] = {ScaleFilter::kCubic, ScaleFilter::kTriangle, ScaleFilter::kBox};
  // The sizes cover a single source pixel, a single target pixel, shrinking and enlarging on
  // different axes, and a width that stays at 13 while the height changes.
  const int sizes[][4] = {{1, 1, 5, 3}, {5, 3, 1, 1}, {2, 2, 3, 3}, {7, 5, 3, 2}, {3, 9, 8, 4}, {16, 12, 5, 7},
                          {2, 1, 9, 1}, {13, 11, 13, 4}};
  for (ScaleFilter f : filters)
    for (const auto& sz : sizes) {
      Frame32 in;
      in.Resize(sz[0], sz[1]);
      for (uint32_t& p : in.pixels) p = uint32_t(rng());
      Frame32 out;
      input::ScaleTaps rt, ct;
      input::ScaleFrame(in, &out, sz[2], sz[3], f, &rt, &ct);
      const Frame32 ref = RefScale(in, sz[2], sz[3], f);
      ASSERT_EQ(out.pixels, ref.pixels) << int(f) << " " << sz[0] << "x" << sz[1] << "->" << sz[2] << "x" << sz[3];
    }
}

TEST(GFileScale, VectorPassesGiveThePlainBytes) {
  // Two conditions must hold: the AVX2 passes exist in this build and the processor reports the
  // feature. Without the skip, the comparison would say nothing about the vector code.
  if (!input::HaveScaleAvx2() || !(veld::platform::CpuFeatures() & VELD_CPU_AVX2))
    GTEST_SKIP() << "no AVX2 passes on this processor";
  std::mt19937 rng(11);
  const ScaleFilter filters[] = {ScaleFilter::kCubic, ScaleFilter::kTriangle, ScaleFilter::kBox};
  for (int round = 0; round < 60; ++round) {
    const int32_t sw = 1 + int32_t(rng() % 90), sh = 1 + int32_t(rng() % 70);
    const int32_t dw = 1 + int32_t(rng() % 90), dh = 1 + int32_t(rng() % 70);
    Frame32 in;
    in.Resize(sw, sh);
    // Random pixels, and on every other round flat areas, whose sums sit next to the
    // rounding points.
    for (uint32_t& p : in.pixels) p = round % 2 ? uint32_t(rng()) : Grey(rng() % 3 ? 128u : 255u);
    Frame32 fast, plain;
    input::ScaleTaps rt1, ct1, rt2, ct2;
    // The filter cycles by 3 and the pixel kind by 2, so within six rounds each filter meets both
    // random and flat input.
    const ScaleFilter f = filters[round % 3];
    input::ScaleFrame(in, &fast, dw, dh, f, &rt1, &ct1);
    input::ScaleFramePlain(in, &plain, dw, dh, f, &rt2, &ct2);
    ASSERT_EQ(fast.pixels, plain.pixels) << int(f) << " " << sw << "x" << sh << "->" << dw << "x" << dh;
  }
}

TEST(GFileScale, HandWorkedValues) {
  input::ScaleTaps rt, ct;
  Frame32 out;
  // Triangle 2 -> 3: the middle sits half way; 50 + 0.499999 rounds to 50; the ends coincide.
  input::ScaleFrame(Make(2, 1, {Grey(0), Grey(100)}), &out, 3, 1, ScaleFilter::kTriangle, &rt, &ct);
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{Grey(0), Grey(50), Grey(100)}));
  // Triangle 2 -> 3 of 0 and 101: 50.5 + 0.499999 rounds up to 51.
  input::ScaleFrame(Make(2, 1, {Grey(0), Grey(101)}), &out, 3, 1, ScaleFilter::kTriangle, &rt, &ct);
  EXPECT_EQ(out.pixels[1], Grey(51));
  // A one-pixel row always reads its pixel.
  input::ScaleFrame(Make(1, 1, {0x11223344u}), &out, 4, 2, ScaleFilter::kCubic, &rt, &ct);
  for (uint32_t p : out.pixels) EXPECT_EQ(p, 0x11223344u);
  // The cubic filter also acts on a dimension that keeps its size (rows of 0, 255, 0).
  input::ScaleFrame(Make(3, 1, {Grey(0), Grey(255), Grey(0)}), &out, 3, 2, ScaleFilter::kCubic, &rt, &ct);
  // At unchanged size the centre weight is 8/9 and each neighbour's 1/18. The middle falls to 255
  // * 8/9, about 227, while an end pixel sees the 255 on both sides through mirroring and rises to
  // about 29.
  EXPECT_LT(out.pixels[1] & 0xFF, 255u);
  EXPECT_GT(out.pixels[0] & 0xFF, 0u);
  // Rounding rule taken literally.
  EXPECT_EQ(input::RoundChannel(254.5), 255);
  EXPECT_EQ(input::RoundChannel(-3), 0);
  EXPECT_EQ(input::RoundChannel(10.0), 10);
  // 10.000002 + 0.499999 is just over 10.5 and goes up, whereas 10.0 lands just under it and
  // stays.
  EXPECT_EQ(input::RoundChannel(10.000002), 11);
}

// ---- Colour stages, fields, median, dither ------------------------------------------------

TEST(GFileStages, ColourStagesTable) {
  // Brightness scales alpha too: 128 becomes 192, and 200 * 1.5 is capped at 255. Levels 20 maps
  // 20 to 0 and 235 to 255, so 127 gives 107 * 255 / 215 = 126. Levels 128 acts as a switch: 128
  // goes to 0 and 129 to 255. The black threshold clears a pixel only if its three colours are at
  // most 12; one colour of 13 saves all three, and an alpha of 127 plays no part.
  struct Case {
    const char* name;
    uint32_t in, out;
    void (*run)(Frame32*);
  } cases[] = {
      {"brightness 150", 0x80C86400u, 0xC0FF9600u, [](Frame32* f) { input::ApplyBrightness(f, 150); }},
      {"levels 20", 0x147FEB14u, 0x007EFF00u, [](Frame32* f) { input::ApplyLevels(f, 20); }},
      {"levels 128", 0xFF80817Fu, 0xFF00FF00u, [](Frame32* f) { input::ApplyLevels(f, 128); }},
      {"gamma 0.5 keeps alpha", 0x40404040u, 0x40808080u, [](Frame32* f) { input::ApplyGamma(f, 0.5f); }},
      {"black threshold keeps alpha", 0x7F0A0B0Cu, 0x7F000000u, [](Frame32* f) { input::ApplyBlackThreshold(f, 12); }},
      {"black threshold above", 0x000A0B0Du, 0x000A0B0Du, [](Frame32* f) { input::ApplyBlackThreshold(f, 12); }},
  };
  for (const Case& c : cases) {
    Frame32 f = Make(1, 1, {c.in});
    c.run(&f);
    EXPECT_EQ(f.pixels[0], c.out) << c.name;
  }
}

TEST(GFileStages, FieldsKeepOneFieldAndBlend) {
  // One column of rows 0, 40, 80, 120, 160.
  auto column = [] { return Make(1, 5, {Grey(0), Grey(40), Grey(80), Grey(120), Grey(160)}); };
  Frame32 f = column();
  input::ApplyFields(&f, 1);  // rows 1 and 3 from their neighbours
  // The column is an even ramp, so the average of the neighbours, such as (0 + 80) / 2 = 40,
  // equals the row it replaces and nothing changes.
  EXPECT_EQ(f.pixels, (std::vector<uint32_t>{Grey(0), Grey(40), Grey(80), Grey(120), Grey(160)}));
  f = Make(1, 4, {Grey(0), Grey(10), Grey(100), Grey(30)});
  input::ApplyFields(&f, 2);  // row 0 copies row 1, row 2 averages 10 and 30
  EXPECT_EQ(f.pixels, (std::vector<uint32_t>{Grey(10), Grey(10), Grey(20), Grey(30)}));
  f = Make(1, 4, {Grey(0), Grey(100), Grey(40), Grey(200)});
  input::ApplyFields(&f, 9);  // kept 0 -> (0*3+100)/4 = 25, kept 40 -> (120+200)/4 = 80
  // Blending comes first and reads the original dropped rows. The dropped rows are then rebuilt
  // from the blended ones: (25 + 80) / 2 is cut to 52, and the last row, with nothing below it,
  // copies 80.
  EXPECT_EQ(f.pixels, (std::vector<uint32_t>{Grey(25), Grey(52), Grey(80), Grey(80)}));
}

TEST(GFileStages, MedianLeavesBorder) {
  Frame32 f;
  f.Resize(3, 3);
  for (int i = 0; i < 9; ++i) f.pixels[size_t(i)] = Grey(uint32_t(i * 10));
  f.pixels[4] = Grey(255);
  input::ApplyMedian(&f);
  EXPECT_EQ(f.pixels[4], Grey(50));  // 0,10,20,30,255,50,60,70,80 -> 50
  // In a 3 x 3 frame only the centre has eight neighbours, so the corner must come back as it was.
  EXPECT_EQ(f.pixels[0], Grey(0));
}

TEST(GFileStages, DitherOnSmoothAreaFollowsMatrixWalk) {
  // 3x3: a smooth area (spread 3 per channel red only, ... total 6) around the centre.
  Frame32 f;
  f.Resize(3, 3);
  for (uint32_t& p : f.pixels) p = 0xFF404040u;
  f.pixels[0] = 0xFF424140u;  // spread 2 + 1 + 0 = 3: too flat
  f.pixels[4] = 0xFF4F4545u;  // centre: spread 15 + 5 + 5 = 25: too busy
  Frame32 g = f;
  input::ApplySmoothDither(&g);
  EXPECT_EQ(g.pixels[4], 0x004F4545u);  // copied, alpha gone
  // Spread 5 + 3 + 2 = 10: smooth. The walk: 56 -> 63 before row 0, then 55, 47, 39; 38
  // before row 1, then 30 and 22 for the centre (row 2, column 6: threshold 2).
  f.pixels[4] = 0xFF454342u;
  input::ApplySmoothDither(&f);
  // red 0x45: 5 > 2 -> 0x50; green 0x43: 3 > 2 -> 0x50; blue 0x42: 2 is not above 2 -> 0x40.
  EXPECT_EQ(f.pixels[4], 0x00505040u);
  f.pixels.assign(9, 0xFF404040u);
  f.pixels[4] = 0xFF454241u;  // spread 8
  input::ApplySmoothDither(&f);
  // Only red changes: its low digit 5 is above the threshold 2, while green's 2 and blue's 1 are
  // not and drop to 0x40.
  EXPECT_EQ(f.pixels[4], 0x00504040u);
}

// The smooth-area dither straight from its definition: every 3 x 3 neighbourhood in full.
Frame32 RefDither(const Frame32& f) {
  static const uint8_t kMatrix[64] = {0,  11, 3, 14, 1,  12, 3, 15, 8,  4, 11, 7,  8,  5, 11, 7,
                                      2,  13, 1, 12, 2,  14, 2, 13, 9,  6, 8,  5,  10, 6, 9,  5,
                                      0,  12, 3, 15, 0,  12, 3, 14, 8,  4, 11, 7,  8,  4, 11, 7,
                                      2,  14, 1, 13, 2,  14, 1, 13, 10, 6, 9,  5,  10, 6, 9,  5};
  // Results go to a copy, so each neighbourhood is read from the original pixels and not from ones
  // already dithered.
  Frame32 out = f;
  int p = 56;
  for (int y = 0; y < f.height; ++y) {
    // p is a position in the 8 x 8 matrix, row * 8 + column. A new image row moves it one column
    // left, wrapping inside the matrix row, and it isn't reset, so the thresholds of later rows
    // depend on the frame width.
    p = (p % 8 == 0) ? p + 7 : p - 1;
    for (int x = 0; x < f.width; ++x) {
      // Moving one pixel right goes one matrix row up, wrapping from the top to the bottom. This
      // must happen for border and skipped pixels too, or the thresholds after them would shift.
      p = p >= 8 ? p - 8 : p + 56;
      const size_t at = size_t(y) * size_t(f.width) + size_t(x);
      // Alpha is dropped for each pixel, including those on the border and those that aren't
      // dithered.
      uint32_t v = f.pixels[at] & 0xFFFFFFu;
      if (x > 0 && y > 0 && x < f.width - 1 && y < f.height - 1) {
        int mx[3] = {0, 0, 0}, mn[3] = {255, 255, 255};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            for (int c = 0; c < 3; ++c) {
              const int q = int(f.pixels[size_t(y + dy) * size_t(f.width) + size_t(x + dx)] >> (8 * c)) & 255;
              mx[c] = std::max(mx[c], q);
              mn[c] = std::min(mn[c], q);
            }
        const int spread = mx[0] - mn[0] + mx[1] - mn[1] + mx[2] - mn[2];
        // Dithering needs a spread of 5 to 15 and at least one channel reaching 32 in the
        // neighbourhood. Flatter, busier and very dark areas keep their colours.
        if (!(mx[0] < 32 && mx[1] < 32 && mx[2] < 32) && spread > 4 && spread < 16) {
          uint32_t r = 0;
          for (int c = 0; c < 3; ++c) {
            const uint32_t ch = (f.pixels[at] >> (8 * c)) & 255;
            // Each channel is reduced to its high four bits, raised one step when its low four
            // bits exceed the threshold. The cap matters at the top: 0xF0 + 16 is 256 and would
            // otherwise run into the next channel.
            r |= std::min<uint32_t>((ch & 0xF0) + (kMatrix[p] < (ch & 15) ? 16 : 0), 255) << (8 * c);
          }
          v = r;
        }
      }
      out.pixels[at] = v;
    }
  }
  return out;
}

TEST(GFileStages, DitherMatchesTheFullNeighbourhoodOnRandomFrames) {
  std::mt19937 rng(11);
  for (auto [w, h] : {std::pair{1, 1}, {2, 5}, {3, 3}, {17, 9}, {64, 40}}) {
    Frame32 f;
    f.Resize(w, h);
    // Near-flat colours with small steps, so that many areas count as smooth.
    const uint32_t base = rng() & 0xFFFFFFFFu;
    for (uint32_t& px : f.pixels) {
      uint32_t v = 0;
      // The base has its low three bits cleared, so adding 0 to 5 reaches at most 253 and can't
      // wrap. Three channels differing by at most 5 keep the spread at 15 or less, under the upper
      // limit.
      for (int c = 0; c < 4; ++c) v |= ((((base >> (8 * c)) & 0xF8u) + (rng() % 6)) & 255u) << (8 * c);
      px = v;
    }
    Frame32 g = f;
    input::ApplySmoothDither(&g);
    EXPECT_EQ(g.pixels, RefDither(f).pixels) << w << "x" << h;
  }
}

// ---- End to end through GFileGet -----------------------------------------------------

std::vector<std::string> g_messages;
// Collect receives no context pointer, so its answer and the gathered messages live in globals.
// SetUp clears both, or one test's cancel or messages would leak into the next.
int32_t g_cancel = 0;

int32_t Collect(const char* text, int32_t kind) {
  // Stores kind and text as one string, such as "4:..." for a warning, so tests can match both at
  // once. A null text is replaced because adding a null pointer to a std::string is undefined.
  g_messages.push_back(std::to_string(kind) + ":" + (text ? text : ""));
  return g_cancel;
}

// A raw frame file of w x h whose frame i is all index i; palette entry i is grey 10 i.
Bytes RawFile(uint32_t frames, uint32_t w = 4, uint32_t h = 2) {
  Bytes b = {'R', 'A', 'W', 'B'};
  veld::AppendLE32(b, frames);
  veld::AppendLE32(b, w);
  veld::AppendLE32(b, h);
  veld::AppendLE32(b, 4000);  // 25 frames a second
  for (uint32_t i = 0; i < frames; ++i) {
    // The palette is a record with tag 0 and 256 entries of three bytes, written once ahead of the
    // first frame. Entries from 26 up are capped at 255, so frames past index 25 can't be told
    // apart by their grey.
    if (i == 0) {
      veld::AppendLE32(b, 0);
      for (int e = 0; e < 256; ++e)
        for (int c = 0; c < 3; ++c) b.push_back(uint8_t(std::min(e * 10, 255)));
    }
    // Tag 1 starts a picture record of w * h index bytes.
    veld::AppendLE32(b, 1);
    b.insert(b.end(), size_t(w) * h, uint8_t(i));
  }
  return b;
}

// Gives each test its own directory, clean message globals and helpers that write an input, open
// it with Collect as the callback and read frames from it. The caller of Open owns the handle and
// must pass it to GFileClose.
class GFileGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("gfget");
    ASSERT_FALSE(dir_.empty());
    g_messages.clear();
    g_cancel = 0;
  }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string p = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to GFileOpen.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return p;
  }
  // A rate of 0 / 0 keeps the source's rate, and a range of 0, 0 takes the whole clip. Frames in
  // the range count from 1.
  GFile* Open(const std::string& name, int32_t out_num = 0, int32_t out_den = 0, int32_t first = 0,
              int32_t last = 0) {
    return GFileOpen(name.c_str(), 0, 0, 0, out_num, out_den, 0, 0, 0, 0, 0, 0, first, last, 0, 0, 256, 0, 0, 0,
                     nullptr, nullptr, Collect);
  }
  // The blue byte of the first pixel of each of the output frames.
  static std::vector<int> Frames(GFile* g, int count) {
    std::vector<int> v;
    for (int k = 0; k < count; ++k) {
      // Brightness 100 and gamma 1.0 leave colours alone. Stopping at the first 0 makes the result
      // shorter than asked, so a refused frame fails the comparison by length.
      if (!GFileGet(g, 0, 0, 0, 100, 1.0f, 0)) break;
      v.push_back(g->frame_buffer[0]);
    }
    return v;
  }
  std::string dir_;
};

TEST_F(GFileGetTest, OutputTimingAtHalfAndDoubleRate) {
  const std::string raw = Write("clip.raw", RawFile(6));
  GFile* half = Open(raw, 25, 2);
  ASSERT_NE(half, nullptr);
  ASSERT_EQ(half->output_frame_count, 3);
  // 25/2 is 12.5 frames a second, so each output frame steps over two source frames: 0, 2 and 4,
  // whose greys are 0, 20 and 40.
  EXPECT_EQ(Frames(half, 3), (std::vector<int>{0, 20, 40}));
  EXPECT_EQ(half->last_frame, 1);
  GFileClose(half);
  GFile* twice = Open(raw, 50, 1);
  ASSERT_NE(twice, nullptr);
  ASSERT_EQ(twice->output_frame_count, 12);
  EXPECT_EQ(Frames(twice, 12), (std::vector<int>{0, 0, 10, 10, 20, 20, 30, 30, 40, 40, 50, 50}));
  GFileClose(twice);
}

TEST_F(GFileGetTest, ProgressCancelAndReset) {
  GFile* g = Open(Write("clip.raw", RawFile(4)));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Frames(g, 2), (std::vector<int>{0, 10}));
  EXPECT_EQ(g_messages.back(), "0:Processing frame 2 of 4...");
  g_cancel = 1;
  // A nonzero answer from the callback makes the fetch return 0. The frame isn't counted and must
  // not be lost either: once g_cancel is cleared, the next fetch still delivers grey 20, the third
  // frame.
  EXPECT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 0);
  EXPECT_EQ(g->frames_delivered, 2);
  g_cancel = 0;
  EXPECT_EQ(Frames(g, 1), (std::vector<int>{20}));
  GFileReset(g);
  EXPECT_EQ(g->frames_read, 0);
  EXPECT_EQ(Frames(g, 4), (std::vector<int>{0, 10, 20, 30}));
  GFileClose(g);
}

TEST_F(GFileGetTest, ListMembersChangeMidRange) {
  const std::string text = Write("a.raw", RawFile(3)) + "\n" + Write("b.raw", RawFile(2)) + "\n";
  const std::string list = Write("l.lst", Bytes(text.begin(), text.end()));
  // Of the five frames in the list, three remain: the last of a.raw (20) and both of b.raw (0,
  // 10).
  GFile* g = Open(list, 0, 0, 3, 0);  // from the list's third frame
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->output_frame_count, 3);
  EXPECT_EQ(Frames(g, 3), (std::vector<int>{20, 0, 10}));
  GFileReset(g);
  // By now b.raw is being read, so the reset has to reopen a.raw and go to its third frame again,
  // not to the start of either clip.
  EXPECT_EQ(Frames(g, 2), (std::vector<int>{20, 0}));
  GFileClose(g);

  // A repeated line: the start (frame 8) passes over two whole repeats and lands inside the
  // third.
  const std::string again = dir_ + "/a.raw /L4\n" + dir_ + "/b.raw\n";
  g = Open(Write("r.lst", Bytes(again.begin(), again.end())), 0, 0, 8, 0);
  ASSERT_NE(g, nullptr);
  // The line with /L4 gives 12 frames and b.raw 2, so starting at frame 8 leaves 7. Frames 7 to 9
  // are the third repeat, which makes frame 8 the second picture of a.raw, grey 10.
  ASSERT_EQ(g->output_frame_count, 7);
  EXPECT_EQ(Frames(g, 7), (std::vector<int>{10, 20, 0, 10, 20, 0, 10}));
  GFileClose(g);
}

TEST_F(GFileGetTest, ListTakenAtAGivenRateChangesRateOnce) {
  // Two clips of 3 and 2 frames taken at 5 frames a second: 1 second in all. Delivered at 10
  // a second that is 10 frames, each shown twice; at 2 a second, 2 frames (source frames 0 and 2).
  const std::string text = Write("a.raw", RawFile(3)) + "\n" + Write("b.raw", RawFile(2)) + "\n";
  const std::string list = Write("l.lst", Bytes(text.begin(), text.end()));
  struct Case {
    int32_t out_num;
    int32_t frames;
    std::vector<int> blue;
  };
  for (const Case& c : {Case{10, 10, {0, 0, 10, 10, 20, 20, 0, 0, 10, 10}}, Case{2, 2, {0, 20}}}) {
    GFile* g = GFileOpen(list.c_str(), 0, 5, 1, c.out_num, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr,
                         nullptr, Collect);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->output_frame_count, c.frames) << c.out_num;
    // At 2 a second the second output frame is due at 0.5 s, which is source position 2.5. It is
    // cut to 2, the last frame of a.raw with grey 20; rounding up would show b.raw's 0.
    EXPECT_EQ(Frames(g, c.frames), c.blue) << c.out_num;
    GFileClose(g);
  }
}

TEST_F(GFileGetTest, CorruptAviFrameGivesOneBlackFrameAndMessagesOnce) {
  testavi::Spec spec;
  spec.width = 4;
  spec.height = 2;
  spec.bits = 24;
  spec.junk = false;
  std::vector<testavi::Chunk> chunks;
  // 24 bytes are 2 rows of 4 pixels at 3 bytes; a row of 12 is already a multiple of 4 and needs
  // no padding. The greys 100, 101 and 102 identify the frames.
  for (int i = 0; i < 3; ++i) chunks.push_back({"00db", Bytes(24, uint8_t(100 + i))});
  chunks[1].data.resize(5);  // too short for the frame
  const std::string avi = dir_ + "/c.avi";
  ASSERT_TRUE(testavi::WriteFile(avi, spec, chunks));
  for (int pass = 0; pass < 2; ++pass) {
    g_messages.clear();
    GFile* g = Open(avi);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Frames(g, 3), (std::vector<int>{100, 0, 102}));
    int warnings = 0, crashes = 0;
    for (const std::string& m : g_messages) {
      // rfind with position 0 tests for a prefix, and the comparison adds 1 or 0 to the count.
      warnings += m.rfind("4:The AVI reader crashed", 0) == 0;
      crashes += m == "0:Crash while reading input file...";
    }
    // The warning comes up on the first pass only, although the file is closed and opened again:
    // that it was shown is remembered beyond the life of one GFile. The status line comes back on
    // both passes.
    EXPECT_EQ(warnings, pass == 0 ? 1 : 0);
    EXPECT_EQ(crashes, 1);
    GFileClose(g);
  }
}

TEST_F(GFileGetTest, WindowAndScalingThroughGet) {
  // 4x2 raw, its sixth frame (grey 50), scaled to 8x4 with the box filter, a 6x2 window at
  // x 4 that overhangs the frame by 2, brightness 150.
  GFile* g = GFileOpen(Write("clip.raw", RawFile(6)).c_str(), GFILE_FILTER_BOX, 0, 0, 0, 0, 8, 4, 4, 1, 6, 2, 6, 6, 0,
                       0, 256, 0, 0, 0, nullptr, nullptr, Collect);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(GFileGet(g, 0, 0, 0, 150, 1.0f, 0), 1);
  // The window's 6 pixels are padded to 8, at 4 bytes each.
  ASSERT_EQ(g->frame_pitch, 32);
  // Grey 50 * 1.5 is 75, or 0x4B. The window spans columns 4 to 9 of an 8-pixel frame, so its last
  // two columns have no source and must be 0.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(reinterpret_cast<uint32_t*>(g->frame_buffer + y * 32)[x], x < 4 ? 0x004B4B4Bu : 0u) << x << "," << y;
  GFileClose(g);
}

TEST_F(GFileGetTest, VeldSkipsBeforeTheRangeAndResets) {
  veldplay::MovieRecipe r;
  r.width = 16;
  r.height = 16;
  r.frames = 5;
  r.rate_num = 25;
  r.quality = -1;
  r.flat_limit = 1000;
  // Multiplying by 0x010101 copies the grey into three channels. The frames are 40, 80, 120, 160
  // and 200.
  r.draw = [](int32_t i) { return veldplay::Picture(16, 16, uint32_t(40 * (i + 1)) * 0x010101u); };
  const Bytes movie = veldplay::MakeMovie(r);
  ASSERT_FALSE(movie.empty());
  GFile* g = Open(Write("m.vel", movie), 0, 0, 3, 0);
  ASSERT_NE(g, nullptr);
  // The codec doesn't promise exact bytes, so a difference of up to 3 passes. Lengths are compared
  // first, which keeps the loop from reading past the shorter list.
  auto near = [](std::vector<int> got, std::vector<int> want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (std::abs(got[i] - want[i]) > 3) return false;
    return true;
  };
  std::vector<int> got = Frames(g, 3);
  EXPECT_TRUE(near(got, {120, 160, 200})) << got[0];
  int skips = 0;
  for (const std::string& m : g_messages) skips += m == "1:Skipping frame 1..." || m == "0:Skipping frame 2...";
  // Starting at frame 3 means passing over frames 1 and 2; the first skip is reported with kind 1
  // and the next with kind 0.
  EXPECT_EQ(skips, 2);
  GFileReset(g);
  got = Frames(g, 2);
  EXPECT_TRUE(near(got, {120, 160})) << got[0];
  GFileClose(g);
}

TEST_F(GFileGetTest, VeldFramesMissingWhileSkippingAndReading) {
  veldplay::MovieRecipe r;
  r.width = 16;
  r.height = 16;
  r.frames = 8;
  r.rate_num = 25;
  r.quality = -1;
  r.flat_limit = 1000;
  r.draw = [](int32_t i) { return veldplay::Picture(16, 16, uint32_t(20 * (i + 1)) * 0x010101u); };
  Bytes movie = veldplay::MakeMovie(r);
  ASSERT_FALSE(movie.empty());
  movie.resize(movie.size() / 2);  // the later frames lie past the end of the file
  // Starting at the last of eight frames makes one fetch skip frames 1 to 7 and then read frame 8,
  // so the cut file is met both while skipping and while reading.
  GFile* g = Open(Write("cut.vel", movie), 0, 0, 8, 0);
  ASSERT_NE(g, nullptr);
  // Skipping and reading are two places: each shows the message once, then the status line.
  EXPECT_EQ(Frames(g, 1), std::vector<int>{0});
  const std::string warning =
      "4:Crashed while reading this Veld file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work "
      "around the crash.";
  int warnings = 0, crashes = 0;
  for (const std::string& m : g_messages) {
    warnings += m == warning;
    crashes += m == "0:Crash while reading input file...";
  }
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(crashes, 2);
  GFileClose(g);
}

// A 2x1 RLA picture with a depth channel: colour planes 10, 20, 30, matte 40, depth -500.
Bytes RlaPicture(bool cut) {
  // Header fields are 16-bit and big-endian. The window's right edge is inclusive, so 1 means two
  // pixels, and the remaining zeros leave a single line. Its entry in the offset table directly
  // follows the 740 bytes before it and is big-endian too: 0x03E8 is 1000.
  Bytes b(744, 0);
  auto put16 = [&](size_t at, int v) {
    b[at] = uint8_t(uint16_t(v) >> 8);
    b[at + 1] = uint8_t(v);
  };
  put16(10, 1);  // active right: width 2
  put16(20, 3);
  put16(22, 1);
  put16(26, -2);
  std::memcpy(&b[400], "r (Z)", 5);
  put16(658, 8);
  put16(662, 8);
  b[742] = 0x03;  // the line at 1000
  b[743] = 0xE8;
  b.resize(1000, 0);
  // Each plane takes four bytes: a big-endian length of 2, a run byte of 1 that repeats the value
  // twice, and the value. The last four planes are the bytes of the float 0xC3FA0000, which is
  // -500.
  for (int v : {10, 20, 30, 40, 0xC3, 0xFA, 0, 0}) b.insert(b.end(), {0, 2, 1, uint8_t(v)});
  // Cutting 10 of the 32 bytes leaves five whole planes: the colours, the matte and the top depth
  // byte 0xC3.
  if (cut) b.resize(b.size() - 10);  // the depth planes run past the end
  return b;
}

TEST_F(GFileGetTest, RlaPanelsCarryColourMatteAndDepth) {
  for (bool cut : {false, true}) {
    GFile* g = GFileOpen(Write("p.rla", RlaPicture(cut)).c_str(), GFILE_KEEP_ALPHA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 256, 0, 0, 0, nullptr, nullptr, Collect);
    ASSERT_NE(g, nullptr);
    // Two panels of 2 pixels stand side by side: colour with matte on the left, depth on the
    // right. The first colour plane lands in the lowest byte and the matte in the highest, and
    // depth fills the highest byte of its own panel.
    ASSERT_EQ(g->window_width, 4);
    ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(g->frame_buffer);
    EXPECT_EQ(px[0], 0x281E140Au);
    EXPECT_EQ(px[1], 0x281E140Au);
    // -500 half way to -1000; cut short, -128 (0xC3000000) maps to 33.
    EXPECT_EQ(px[2], cut ? 0x21000000u : 0x80000000u);
    GFileClose(g);
  }
}

TEST(GFileRla, DamagedLinesStayInsideTheData) {
  std::mt19937 rng(3);
  input::RlaInfo info;
  info.width = 7;
  info.height = 3;
  info.panels = 4;
  info.matte_count = 2;
  info.channel_mask = input::kRlaZ | input::kRlaU | input::kRlaN | 2u;
  for (int round = 0; round < 300; ++round) {
    Bytes data(size_t(rng() % 200));
    for (uint8_t& b : data) b = uint8_t(rng());
    info.offsets.assign(3, 0);
    // Offsets may point up to 7 bytes past the end, so bad line starts are tried as well. The + 8
    // also keeps the modulus above 0 when data is empty.
    for (uint32_t& o : info.offsets) o = uint32_t(rng() % (data.size() + 8));
    std::vector<uint32_t> out;
    input::DecodeRlaFrame(data.data(), data.size(), info, &out);
    // The output size follows from width, panels and height alone, however damaged the lines are.
    // Pixel values aren't compared, as random bytes have no expected picture.
    ASSERT_EQ(out.size(), size_t(7 * 4 * 3));
  }
}

TEST_F(GFileGetTest, SofteningGoesThroughTheIntermediateSizeUnlessScalingDoesAsMuch) {
  // One 4x1 frame of greys 0, 60, 120, 250.
  Bytes raw = {'R', 'A', 'W', 'B'};
  for (uint32_t v : {1u, 4u, 1u, 4000u, 0u}) veld::AppendLE32(raw, v);
  // Here each palette entry is its own grey, so an index byte of 250 gives grey 250; the palette
  // in RawFile would cap it at 255.
  for (int e = 0; e < 256; ++e) raw.insert(raw.end(), 3, uint8_t(e));
  veld::AppendLE32(raw, 1);
  raw.insert(raw.end(), {0, 60, 120, 250});
  const std::string path = Write("s.raw", raw);
  const Frame32 src = Make(4, 1, {0u, 0x3C3C3Cu, 0x787878u, 0xFAFAFAu});
  input::ScaleTaps a, b;
  Frame32 mid, want_soft, want_small;
  // The expected pictures come from ScaleFrame itself, so this test checks which sizes the fetch
  // goes through, not the filter arithmetic. Softening at full size is 4 to 2 and back to 4.
  input::ScaleFrame(src, &mid, 2, 1, ScaleFilter::kCubic, &a, &b);
  input::ScaleFrame(mid, &want_soft, 4, 1, ScaleFilter::kCubic, &a, &b);
  input::ScaleFrame(src, &want_small, 2, 1, ScaleFilter::kCubic, &a, &b);
  struct Case {
    int32_t width_code;
    const Frame32* want;
  } cases[] = {{0, &want_soft}, {2, &want_small}};
  for (const Case& c : cases) {
    GFile* g = GFileOpen(path.c_str(), 0, 0, 0, 0, 0, c.width_code, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr,
                         nullptr, Collect);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(GFileGet(g, 0, 12800, 0, 100, 1.0f, 0), 1);  // half the width
    const uint32_t* px = reinterpret_cast<const uint32_t*>(g->frame_buffer);
    for (int32_t x = 0; x < c.want->width; ++x) EXPECT_EQ(px[x], c.want->pixels[size_t(x)]) << c.width_code << " " << x;
    GFileClose(g);
  }
}

// ---- The switch reader -----------------------------------------------------------------

TEST(GFileCommandLineTest, SwitchesToArguments) {
  // /Q200 centres its 200 entries: (256 - 200) / 2 = 28, and /I100 is held to 56, the last start
  // that fits. /Q300 is held to 256. /]2 gives gamma 1/2. /F-40 and /F-4000 both mean 25 frames a
  // second, as 1000 / 40 and 100000 / 4000.
  struct Case {
    const char* line;
    uint32_t flags;
    int32_t size, first, interval, in_num, in_den;
    float gamma;
  } cases[] = {
      {"", 0, 256, 0, 65536, 0, 0, 1.0f},
      {"/Q300 /]2", 0, 256, 0, 65536, 0, 0, 0.5f},
      {"/Q200", 0, 200, 28, 65536, 0, 0, 1.0f},
      {"/Q200 /I100 /U0", 0, 200, 56, 65536, 0, 0, 1.0f},
      {"/Z1105 /;9 /U30", 0x100 | 0x4000 | 5 | 0x800 | 0x2000, 256, 0, 30, 0, 0, 1.0f},
      {"/Z203 /;2 /F-40", 0x8000 | 3 | 0x1000, 256, 0, 65536, 25, 1, 1.0f},
      {"/F-4000", 0, 256, 0, 65536, 25, 1, 1.0f},
      {"/F30000;1001", 0, 256, 0, 65536, 30000, 1001, 1.0f},
  };
  for (const Case& c : cases) {
    // The line is copied because GFileCommandLine takes a writable buffer and cuts the switches
    // out of it, which can't be done to a string literal.
    char line[128];
    std::snprintf(line, sizeof line, "%s", c.line);
    // flags, gamma and pal start with values no row expects, so the checks also prove that
    // defaults are written when a switch is absent.
    uint32_t flags = 99, soft = 9;
    int32_t v[22];
    float gamma = 0;
    char pal[260] = "x";
    GFileCommandLine(line, &flags, &v[0], &v[1], &v[2], &v[3], &v[4], &soft, &v[5], &v[6], &gamma, &v[7], &v[8],
                     &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20],
                     &v[21], pal);
    EXPECT_EQ(flags, c.flags) << c.line;
    EXPECT_EQ(v[18], c.size) << c.line;
    EXPECT_EQ(v[17], c.first) << c.line;
    EXPECT_EQ(v[16], c.interval) << c.line;
    EXPECT_EQ(v[0], c.in_num) << c.line;
    EXPECT_EQ(v[1], c.in_den) << c.line;
    EXPECT_FLOAT_EQ(gamma, c.gamma) << c.line;
    EXPECT_EQ(v[6], 100) << c.line;  // brightness default
    EXPECT_STREQ(pal, "");
  }
  char line[] = "/S3 /E9 /(-1;2 /)-1 /:300 /{5 /&pal.bmp out.vel";
  int32_t first = 0, last = 0, wc = 0, hc = 0, levels = 0;
  uint32_t soft = 0;
  char pal[260];
  // Outputs the caller doesn't want may be null; only the values checked below have somewhere to
  // go.
  GFileCommandLine(line, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &soft, &levels, nullptr, nullptr,
                   nullptr, &wc, &hc, nullptr, nullptr, nullptr, nullptr, &first, &last, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, pal);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 9);
  // /(-1;2 asks for 1/2 of the source and becomes -(1000 + 500), the thousandths form that
  // ScaleDimension reads. /)-1 gives no fraction and stays -1.
  EXPECT_EQ(wc, -1500);
  EXPECT_EQ(hc, -1);
  EXPECT_EQ(soft, 300u);
  EXPECT_EQ(levels, 5);
  EXPECT_STREQ(pal, "pal.bmp");
  // Taking the switches out leaves spaces around the file name, so it is trimmed before comparing.
  Trim(line);
  EXPECT_STREQ(line, "out.vel");
}

}  // namespace
