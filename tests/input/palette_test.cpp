// 8-bit output: box splits and mean colours of small hand-made histograms, the ordering of
// new entries, and the palette decision through GFileGet: the source's own palette, static
// colours, kept entries, remap ties, palette files, the countdown and cancellation.
#include <tovutil.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/gfile_internal.h"
#include "input/palette_reduce.h"
#include "player/assets/movie_maker.h"
#include "tests/input/avi_writer.h"
#include "tests/input/image_writers.h"
#include "tests/support/temp_files.h"
#include "util/endian.h"

namespace {

using input::ReducedColour;
using Bytes = std::vector<uint8_t>;
using Palette = std::vector<std::array<uint8_t, 3>>;

uint32_t Cell6(int r, int g, int b) { return uint32_t(r << 12 | g << 6 | b); }

std::vector<std::array<int, 3>> Colours(const std::vector<ReducedColour>& v) {
  std::vector<std::array<int, 3>> out;
  for (const ReducedColour& c : v) out.push_back({c.r, c.g, c.b});
  return out;
}

// ---- Box splitting ------------------------------------------------------------------------

TEST(PaletteReduce, HandWorkedSplitsAndMeans) {
  std::vector<uint32_t> h(input::kHistogramCells, 0);
  EXPECT_TRUE(input::ReduceBoxes(h.data(), 256, nullptr).empty());  // no colours at all

  // One colour: a lone box keeps mean x 4, so white gives 252.
  h[Cell6(63, 63, 63)] = 7;
  EXPECT_EQ(Colours(input::ReduceBoxes(h.data(), 256, nullptr)), (std::vector<std::array<int, 3>>{{252, 252, 252}}));

  // Two cells split exactly: each at v x 255 / 63, rounded, in ascending cell order.
  h[Cell6(0, 0, 0)] = 1;
  h[Cell6(63, 63, 63)] = 1;
  EXPECT_EQ(Colours(input::ReduceBoxes(h.data(), 256, nullptr)),
            (std::vector<std::array<int, 3>>{{0, 0, 0}, {255, 255, 255}}));

  // Red 0 (x2), 1 and 40: the cube r <= 1 leaves {0, 0, 1} (error 30) and {40} (error 0),
  // better than any other split. {40} is a one-cell part of a larger box: mean x 4 = 160.
  h.assign(input::kHistogramCells, 0);
  h[Cell6(0, 0, 0)] = 2;
  h[Cell6(1, 0, 0)] = 1;
  h[Cell6(40, 0, 0)] = 1;
  EXPECT_EQ(Colours(input::ReduceBoxes(h.data(), 2, nullptr)),
            (std::vector<std::array<int, 3>>{{0, 0, 0}, {160, 0, 0}}));
  // A third box splits the two-cell box exactly: its first cell keeps the place, the second
  // (red 1 -> 4) is appended after {40}.
  EXPECT_EQ(Colours(input::ReduceBoxes(h.data(), 3, nullptr)),
            (std::vector<std::array<int, 3>>{{0, 0, 0}, {160, 0, 0}, {4, 0, 0}}));
  // Nothing lowers the error further: still three colours with room for 256.
  EXPECT_EQ(input::ReduceBoxes(h.data(), 256, nullptr).size(), 3u);

  // Green weighs more than red: with the same spread in both, the split separates the
  // greens (the first candidate doing so is r, g, b <= 30), leaving the reds together.
  h.assign(input::kHistogramCells, 0);
  h[Cell6(0, 30, 0)] = 1;
  h[Cell6(0, 40, 0)] = 1;
  h[Cell6(10, 30, 0)] = 1;
  h[Cell6(10, 40, 0)] = 1;
  const auto two = Colours(input::ReduceBoxes(h.data(), 2, nullptr));
  EXPECT_EQ(two, (std::vector<std::array<int, 3>>{{20, 120, 0}, {20, 160, 0}}));
}

int32_t g_reduce_answer_at = -1;
int32_t g_reduce_lines = 0;
int32_t StopReduction(const char* text, int32_t kind) {
  if (std::strncmp(text, "Reducing", 8) != 0) return 0;
  EXPECT_EQ(kind, g_reduce_lines == 0 ? TOV_MSG_FIRST : TOV_MSG_STATUS);
  return g_reduce_lines++ == g_reduce_answer_at ? 1 : 0;
}

TEST(PaletteReduce, CancelKeepsTheBoxesMadeSoFar) {
  std::vector<uint32_t> h(input::kHistogramCells, 0);
  for (int i = 0; i < 64; ++i) h[Cell6(i, 63 - i, i / 2)] = uint32_t(1 + i);
  g_reduce_answer_at = 5;
  g_reduce_lines = 0;
  EXPECT_EQ(input::ReduceBoxes(h.data(), 32, StopReduction).size(), 6u);
  g_reduce_answer_at = -1;
  g_reduce_lines = 0;
  EXPECT_EQ(input::ReduceBoxes(h.data(), 32, StopReduction).size(), 32u);
  EXPECT_EQ(g_reduce_lines, 31);
}

// ---- Minimal palette change ---------------------------------------------------------------

TEST(PaletteMatch, TheCheaperMatchingIsWrittenTheSecondOnTies) {
  struct Case {
    int old0, old1, new0, new1;
    uint64_t use0, use1;
    int slot0, slot1;  // where the two new colours go
  };
  const Case cases[] = {
      // Walking the new colours puts 40 on 50 and 100 on 0 (cost 110); walking the old
      // entries gives 0 <- 40, 50 <- 100 (cost 90): the second is written.
      {0, 50, 40, 100, 1, 1, 0, 1},
      // The reverse: walking the new colours costs 90, walking the old entries 110.
      {40, 100, 0, 50, 1, 1, 0, 1},
      // No usage: both cost 0 and the walk over the old entries is written, although the
      // other walk differs (it would put 40 on 50).
      {0, 50, 40, 100, 0, 0, 0, 1},
      // A heavily used entry keeps its colour: 50 stays where the frame used it most.
      {0, 50, 0, 50, 1, 100, 0, 1},
      {50, 0, 0, 50, 100, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const uint8_t old_colours[2][3] = {{uint8_t(c.old0), 0, 0}, {uint8_t(c.old1), 0, 0}};
    const ReducedColour fresh[2] = {{uint8_t(c.new0), 0, 0}, {uint8_t(c.new1), 0, 0}};
    const uint64_t usage[2] = {c.use0, c.use1};
    int32_t slot[2] = {-1, -1};
    input::MinimalChange(old_colours, usage, fresh, 2, slot);
    EXPECT_EQ(slot[0], c.slot0) << c.old0 << " " << c.old1 << " " << c.new0 << " " << c.new1;
    EXPECT_EQ(slot[1], c.slot1) << c.old0 << " " << c.old1 << " " << c.new0 << " " << c.new1;
  }
}

// ---- Through GFileGet -------------------------------------------------------------------

std::vector<std::pair<int32_t, std::string>> g_messages;
std::string g_cancel_on;
int32_t Collect(const char* text, int32_t kind) {
  g_messages.emplace_back(kind, text ? text : "");
  return !g_cancel_on.empty() && g_cancel_on == (text ? text : "") ? 1 : 0;
}

int Count(const std::string& prefix, int32_t kind = -1) {
  int n = 0;
  for (const auto& [k, t] : g_messages)
    if (t.rfind(prefix, 0) == 0 && (kind < 0 || k == kind)) ++n;
  return n;
}

struct RawFrame {
  Palette palette;  // empty: keeps the one before
  Bytes pixels;
};

Bytes RawFile(uint32_t w, uint32_t h, const std::vector<RawFrame>& frames) {
  Bytes b = {'R', 'A', 'W', 'B'};
  veld::AppendLE32(b, uint32_t(frames.size()));
  veld::AppendLE32(b, w);
  veld::AppendLE32(b, h);
  veld::AppendLE32(b, 4000);
  for (const RawFrame& f : frames) {
    if (!f.palette.empty()) {
      veld::AppendLE32(b, 0);
      for (int e = 0; e < 256; ++e)
        for (int c = 0; c < 3; ++c) b.push_back(f.palette[size_t(e)][size_t(c)]);
    }
    veld::AppendLE32(b, 1);
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
  }
  return b;
}

Palette Greys() {
  Palette p(256);
  for (int e = 0; e < 256; ++e) p[size_t(e)] = {uint8_t(e), uint8_t(e), uint8_t(e)};
  return p;
}

struct Options {
  uint32_t flags = 1;
  int32_t interval = 0, first = 0, size = 256, kept = 0, mode = 0, filter = 0;
  std::string palette_file;
};

class PaletteGet : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("palette");
    ASSERT_FALSE(dir_.empty());
    g_messages.clear();
    g_cancel_on.clear();
  }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return p;
  }
  static GFile* Open(const std::string& name, const Options& o) {
    return GFileOpen(name.c_str(), o.flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, o.interval, o.first, o.size, o.kept,
                     o.mode, o.filter, o.palette_file.empty() ? nullptr : o.palette_file.c_str(), nullptr, Collect);
  }
  static bool Get(GFile* g) { return GFileGet(g, 0, 0, 0, 100, 1.0f, 0) == 1; }
  static Palette PaletteOf(const GFile* g) {
    Palette p(256);
    for (int e = 0; e < 256; ++e) p[size_t(e)] = {g->palette[e][0], g->palette[e][1], g->palette[e][2]};
    return p;
  }
  static Bytes Row(const GFile* g, int y = 0) {
    return Bytes(g->frame_buffer + size_t(y) * size_t(g->frame_pitch),
                 g->frame_buffer + size_t(y) * size_t(g->frame_pitch) + size_t(g->window_width));
  }
  std::string dir_;
};

TEST_F(PaletteGet, OwnPaletteAndPixelsUnchangedWithoutAnalysis) {
  Bytes pixels(8 * 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
  Palette pal(256);
  for (int e = 0; e < 256; ++e) pal[size_t(e)] = {uint8_t(e * 7), uint8_t(255 - e), uint8_t(e ^ 0x55)};
  const std::string raw = Write("own.raw", RawFile(8, 2, {{pal, pixels}, {{}, pixels}}));
  for (int32_t mode : {0, 2}) {
    g_messages.clear();
    Options o;
    o.mode = mode;
    GFile* g = Open(raw, o);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->true_colour, 0);
    ASSERT_TRUE(Get(g));
    EXPECT_EQ(g->frame_pitch, 8);
    EXPECT_EQ(PaletteOf(g), pal);
    EXPECT_EQ(g->palette_changed, 1);
    EXPECT_EQ(Row(g, 0), Bytes(pixels.begin(), pixels.begin() + 8));
    EXPECT_EQ(Row(g, 1), Bytes(pixels.begin() + 8, pixels.end()));
    ASSERT_TRUE(Get(g));
    EXPECT_EQ(g->palette_changed, 0);
    EXPECT_EQ(Count("Analyzing"), 0);
    GFileClose(g);
  }
}

TEST_F(PaletteGet, StaticColoursAndAtMost236Computed) {
  // 256 distinct colours in one frame, reduced with method 1.
  Bytes pixels(256);
  for (int i = 0; i < 256; ++i) pixels[size_t(i)] = uint8_t(i);
  Palette pal(256);
  for (int e = 0; e < 256; ++e) pal[size_t(e)] = {uint8_t(e), uint8_t((e * 5) & 255), uint8_t((e * 11) & 255)};
  Options o;
  o.flags = 2;
  GFile* g = Open(Write("many.raw", RawFile(16, 16, {{pal, pixels}})), o);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  const Palette p = PaletteOf(g);
  for (int e = 0; e < 10; ++e) {
    EXPECT_EQ(p[size_t(e)][0], input::kStaticColours[e][0]);
    EXPECT_EQ(p[size_t(246 + e)][2], input::kStaticColours[10 + e][2]);
  }
  // More cells than room: all 236 entries between the static colours are computed.
  std::set<std::array<uint8_t, 3>> computed(p.begin() + 10, p.begin() + 246);
  EXPECT_EQ(computed.size(), 236u);
  EXPECT_EQ(g->palette_countdown, 65535);  // one frame: the palette serves to the end
  EXPECT_EQ(Count("Minimizing palette changes...", TOV_MSG_FIRST), 1);
  GFileClose(g);
}

TEST_F(PaletteGet, KeptEntriesAlternateBetweenTheTwoRanges) {
  // Every frame brings colours of its own, so every palette changes its whole range.
  std::vector<RawFrame> frames;
  Palette pal(256);
  for (int e = 0; e < 256; ++e) pal[size_t(e)] = {uint8_t(e), 0, uint8_t(255 - e)};
  for (int f = 0; f < 3; ++f) {
    Bytes px(16 * 16);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 64 + size_t(f) * 64);
    frames.push_back({f == 0 ? pal : Palette{}, px});
  }
  Options o;
  o.flags = 2;
  o.interval = 1;
  o.kept = 16;
  o.mode = 2;
  GFile* g = Open(Write("alt.raw", RawFile(16, 16, frames)), o);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  Palette p1 = PaletteOf(g);
  for (int e = 240; e < 256; ++e) EXPECT_EQ(p1[size_t(e)], pal[size_t(e)]) << e;  // outside 0-239: the source's
  ASSERT_TRUE(Get(g));
  Palette p2 = PaletteOf(g);
  for (int e = 0; e < 16; ++e) EXPECT_EQ(p2[size_t(e)], p1[size_t(e)]) << e;  // 16-255 written
  ASSERT_TRUE(Get(g));
  Palette p3 = PaletteOf(g);
  for (int e = 240; e < 256; ++e) EXPECT_EQ(p3[size_t(e)], p2[size_t(e)]) << e;  // 0-239 written
  EXPECT_NE(p3, p2);
  // The pixels of each frame only use the range written last.
  for (int y = 0; y < 16; ++y)
    for (uint8_t v : Row(g, y)) EXPECT_LT(v, 240);
  GFileClose(g);
}

TEST_F(PaletteGet, RemapTiesAndExactMatches) {
  // Mode 1 puts the static colours over the source palette and remaps the source indices.
  Palette pal(256, {200, 200, 200});
  pal[3] = {255, 0, 0};      // covered by a static colour; equal to entry 200 and static 249
  pal[200] = {255, 0, 0};
  pal[4] = {10, 10, 10};     // covered; 100 and 101 are equally near
  pal[250] = {10, 10, 10};   // covered as well
  pal[100] = {12, 10, 10};
  pal[101] = {8, 10, 10};
  const Bytes pixels = {3, 4, 250, 100};
  Options o;
  o.mode = 1;
  GFile* g = Open(Write("remap.raw", RawFile(4, 1, {{pal, pixels}})), o);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(g->palette[3][0], 128);  // the static colour
  // The first equal colour wins however far; on equal distances the nearer index.
  EXPECT_EQ(Row(g), (Bytes{200, 100, 101, 100}));
  GFileClose(g);
}

TEST_F(PaletteGet, PaletteFileGivesThePalette) {
  Palette greys = Greys();
  Palette four(256, {0, 0, 0});
  four[0] = {0, 0, 0};
  four[1] = {80, 80, 80};
  four[2] = {160, 160, 160};
  four[3] = {240, 240, 240};
  const std::string palfile = Write("pal.raw", RawFile(4, 1, {{four, {0, 1, 2, 3}}}));
  Bytes px = {0, 50, 90, 130, 170, 250, 255, 120};
  Options o;
  o.mode = 2;
  o.palette_file = palfile;
  GFile* g = Open(Write("src.raw", RawFile(8, 1, {{greys, px}, {{}, px}})), o);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(PaletteOf(g), four);
  // 120 is as near to 80 as to 160: the entry nearer to index 120 wins.
  EXPECT_EQ(Row(g), (Bytes{0, 1, 1, 2, 2, 3, 3, 2}));
  EXPECT_EQ(g->palette_countdown, 65535);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(g->palette_changed, 0);
  GFileClose(g);

  o.palette_file = dir_ + "/missing.raw";
  g = Open(Write("src2.raw", RawFile(8, 1, {{greys, px}})), o);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 0);
  EXPECT_EQ(Count("Error opening palette graphics file.", TOV_MSG_ERROR), 1);
  GFileClose(g);
}

TEST_F(PaletteGet, CountdownAndTheAnalysisClosingAtTheEnd) {
  std::vector<RawFrame> frames;
  for (int f = 0; f < 10; ++f) frames.push_back({f == 0 ? Greys() : Palette{}, Bytes(4, uint8_t(f * 20))});
  Options o;
  o.flags = 2;
  o.interval = 4;
  GFile* g = Open(Write("ten.raw", RawFile(4, 1, frames)), o);
  ASSERT_NE(g, nullptr);
  std::vector<int32_t> countdown;
  std::vector<int32_t> changed;
  for (int f = 0; f < 10; ++f) {
    ASSERT_TRUE(Get(g));
    countdown.push_back(g->palette_countdown);
    changed.push_back(g->palette_changed);
    // Each frame's single grey is in the palette exactly.
    EXPECT_EQ(g->palette[g->frame_buffer[0]][0], (f * 20) & ~3) << f;
  }
  EXPECT_EQ(countdown, (std::vector<int32_t>{3, 2, 1, 0, 3, 2, 1, 0, 65535, 65535}));
  EXPECT_EQ(input::State(g)->palette.analysis, nullptr);  // closed once the palette serves to the end
  EXPECT_EQ(changed[0], 1);
  EXPECT_EQ(changed[1], 0);
  EXPECT_EQ(changed[4], 1);
  EXPECT_EQ(Count("Analyzing colors in frame ", TOV_MSG_FIRST), 3);
  EXPECT_EQ(Count("Analyzing colors in frame 9 of 10...", TOV_MSG_FIRST), 1);
  EXPECT_EQ(Count("Analyzing colors in frame "), 10);
  // A reset starts over: the first frame computes a palette from the first frame on.
  g_messages.clear();
  GFileReset(g);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(g->palette_countdown, 3);
  EXPECT_EQ(Count("Analyzing colors in frame 1 of 10...", TOV_MSG_FIRST), 1);
  GFileClose(g);
}

TEST_F(PaletteGet, CancelledAnalysisEndsPaletteComputation) {
  std::vector<RawFrame> frames;
  for (int f = 0; f < 6; ++f) frames.push_back({f == 0 ? Greys() : Palette{}, Bytes(4, uint8_t(f * 30))});
  Options o;
  o.flags = 2;
  o.interval = 4;
  GFile* g = Open(Write("six.raw", RawFile(4, 1, frames)), o);
  ASSERT_NE(g, nullptr);
  g_cancel_on = "Analyzing colors in frame 2 of 6...";
  ASSERT_TRUE(Get(g));  // the frame is still delivered
  EXPECT_EQ(g->palette_countdown, -1);
  g_cancel_on.clear();
  for (int f = 1; f < 6; ++f) ASSERT_TRUE(Get(g));
  EXPECT_EQ(Count("Analyzing colors in frame "), 2);
  EXPECT_EQ(Count("Reducing"), 0);
  GFileClose(g);
}

TEST_F(PaletteGet, MethodTwoEndsTheLookAheadAtAPaletteChange) {
  Palette a = Greys(), b = Greys();
  for (auto& e : b) e = {e[0], 0, 0};
  std::vector<RawFrame> frames = {{a, Bytes(4, 10)}, {{}, Bytes(4, 20)}, {{}, Bytes(4, 30)},
                                  {b, Bytes(4, 40)}, {{}, Bytes(4, 50)}, {{}, Bytes(4, 60)}};
  Options o;
  o.flags = 3;
  o.interval = 100;
  GFile* g = Open(Write("two.raw", RawFile(4, 1, frames)), o);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(g->palette_countdown, 2);  // frames 1-3 only
  for (int f = 1; f < 4; ++f) ASSERT_TRUE(Get(g));
  EXPECT_EQ(g->palette_countdown, 65535);  // frames 4-6, to the end
  EXPECT_EQ(g->palette[g->frame_buffer[0]][0], 40);
  EXPECT_EQ(g->palette[g->frame_buffer[0]][1], 0);
  GFileClose(g);
}

TEST_F(PaletteGet, DeepSourcesAndListsDeliverEightBitFrames) {
  // A 24-bit picture of distinct colours through the nearest-colour cache.
  const input::Picture pic = testimg::Pattern24(12, 8);
  const std::string png = Write("p.png", testimg::Png(pic, false));
  Options o;
  o.mode = 2;
  GFile* g = Open(png, o);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  int worst = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const uint8_t* c = g->palette[g->frame_buffer[size_t(y) * size_t(g->frame_pitch) + size_t(x)]];
      const uint8_t* s = &pic.pixels[(size_t(y) * 12 + size_t(x)) * 3];
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(c[k]) - int(s[k])));
    }
  EXPECT_LE(worst, 3);  // 96 colours fit: only the six-bit cells' truncation is lost
  GFileClose(g);

  // A list of two 8-bit members, each delivered with its own palette.
  Palette red = Greys();
  for (auto& e : red) e = {e[0], 0, 0};
  const std::string m1 = Write("m1.raw", RawFile(4, 1, {{Greys(), {1, 2, 3, 4}}}));
  const std::string m2 = Write("m2.raw", RawFile(4, 1, {{red, {5, 6, 7, 8}}}));
  const std::string text = m1 + "\n" + m2 + "\n";
  const std::string list = Write("l.lst", Bytes(text.begin(), text.end()));
  g = Open(list, Options{});
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(PaletteOf(g), Greys());
  EXPECT_EQ(Row(g), (Bytes{1, 2, 3, 4}));
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(g->palette_changed, 1);
  EXPECT_EQ(PaletteOf(g), red);
  EXPECT_EQ(Row(g), (Bytes{5, 6, 7, 8}));
  GFileReset(g);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(PaletteOf(g), Greys());
  GFileClose(g);

  // The same list with computed palettes: its analysis input walks the members too, and
  // each frame's colours come out as near greys and reds.
  Options computed;
  computed.flags = 2;
  computed.interval = 1;
  computed.mode = 2;
  g = Open(list, computed);
  ASSERT_NE(g, nullptr);
  for (int f = 0; f < 2; ++f) {
    ASSERT_TRUE(Get(g));
    for (int x = 0; x < 4; ++x) {
      const uint8_t* c = g->palette[g->frame_buffer[x]];
      const int v = f == 0 ? 1 + x : 5 + x;
      EXPECT_LE(std::abs(int(c[0]) - v), 4) << f << " " << x;
      EXPECT_EQ(c[1], f == 0 ? c[0] : 0) << f << " " << x;
    }
  }
  GFileClose(g);
}

TEST_F(PaletteGet, VeldFramesComeCloseToTheirTrueColours) {
  // 12 frames of a moving four-colour pattern: 8-bit frames with a palette every 4 frames
  // against the 32-bit frames of the same movie.
  veldplay::MovieRecipe r;
  r.width = 32;
  r.height = 16;
  r.frames = 12;
  r.quality = -1;
  r.draw = [](int32_t i) {
    veldplay::Picture pic(32, 16);
    static const uint32_t kColours[4] = {0x203040, 0xC08020, 0x10A0E0, 0xF0F0F0};
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 32; ++x) pic.At(x, y) = kColours[((x + i) / 8 + y / 8) % 4] + uint32_t(i);
    return pic;
  };
  const std::string vel = Write("m.vel", veldplay::MakeMovie(r));
  GFile* full = GFileOpen(vel.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr, nullptr,
                          nullptr);
  Options o;
  o.flags = 2;
  o.interval = 4;
  o.filter = 2;  // no dither, so that each pixel is its nearest entry
  GFile* g = Open(vel, o);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(g, nullptr);
  int worst = 0;
  for (int f = 0; f < 12; ++f) {
    ASSERT_TRUE(Get(g));
    ASSERT_EQ(GFileGet(full, 0, 0, 0, 100, 1.0f, 0), 1);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint8_t* c = g->palette[g->frame_buffer[size_t(y) * size_t(g->frame_pitch) + size_t(x)]];
        const uint8_t* t = full->frame_buffer + size_t(y) * size_t(full->frame_pitch) + size_t(x) * 4;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(c[k]) - int(t[2 - k])));
      }
  }
  EXPECT_LE(worst, 4);  // few colours per frame: only the six-bit cells lose anything
  EXPECT_EQ(Count("Analyzing colors in frame ", TOV_MSG_FIRST), 3);
  GFileClose(g);
  GFileClose(full);
}

TEST_F(PaletteGet, FourBitAviRowsAreUnpacked) {
  testavi::Spec spec;
  spec.width = 8;
  spec.height = 2;
  spec.bits = 4;
  for (int e = 0; e < 16; ++e) spec.palette.insert(spec.palette.end(), {uint8_t(e), uint8_t(16 * e), uint8_t(255 - e), 0});
  // Bottom-up rows, the first pixel in the high nibble: the top row is 0-7, the next 8-15.
  const Bytes frame = {0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};
  const std::string avi = dir_ + "/four.avi";
  ASSERT_TRUE(testavi::WriteFile(avi, spec, {{"00db", frame}}));
  GFile* g = Open(avi, Options{});
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  EXPECT_EQ(Row(g, 0), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Row(g, 1), (Bytes{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(g->palette[5][0], 250);  // red, green, blue from the blue, green, red table
  EXPECT_EQ(g->palette[5][1], 80);
  EXPECT_EQ(g->palette[5][2], 5);
  GFileClose(g);
}

TEST_F(PaletteGet, WindowOutsideTheFrameStaysIndexZeroAndCountsAsBlack) {
  Palette pal = Greys();
  const std::string raw = Write("w.raw", RawFile(4, 1, {{pal, {200, 200, 200, 200}}}));
  // A window two pixels left of the frame and two past it, computed palette without statics.
  GFile* g = GFileOpen(raw.c_str(), 2, 0, 0, 0, 0, 0, 0, -2, 0, 8, 1, 0, 0, 0, 0, 256, 0, 2, 0, nullptr, nullptr,
                       Collect);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Get(g));
  const Bytes row = Row(g);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 0);
  EXPECT_EQ(row[6], 0);
  EXPECT_EQ(row[7], 0);
  EXPECT_EQ(g->palette[row[2]][0], 200);
  // Black and the grey: two boxes, split exactly; black comes first, in entry 0.
  EXPECT_EQ(g->palette[0][0], 0);
  EXPECT_EQ(g->palette[1][0], 202);  // 200 is six-bit 50, shown as 50 x 255 / 63 = 202
  GFileClose(g);
}

}  // namespace
