// Flic animations through the graphics input: recognised by the open, frames delivered
// through the palette in force, the range and the rewind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "include/tovutil_flic.h"
#include "tests/support/temp_files.h"

namespace {

std::vector<std::string> g_messages;
int32_t Collect(const char* text, int32_t kind) {
  g_messages.push_back(std::to_string(kind) + ":" + (text ? text : ""));
  return 0;
}

// 318 x 37, four frames: frame i fills its picture with index i + 1; frame 3 also recolours
// index 3. Palette entry k is (k, 255 - k, 7).
std::string WriteClip(const std::string& dir) {
  const std::string base = dir + "/clip";
  TOVOFlic* w = TOVOFlicCreate(base.c_str(), 318, 37, -3333);
  if (!w) return "";
  std::vector<uint8_t> pal(768), pic(size_t(318) * 37);
  for (int k = 0; k < 256; ++k) {
    pal[size_t(k) * 3] = uint8_t(k);
    pal[size_t(k) * 3 + 1] = uint8_t(255 - k);
    pal[size_t(k) * 3 + 2] = 7;
  }
  for (int i = 0; i < 4; ++i) {
    std::fill(pic.begin(), pic.end(), uint8_t(i + 1));
    const uint8_t* p = nullptr;
    if (i == 0) p = pal.data();
    if (i == 2) {
      pal[9] = 200;  // index 3's red
      p = pal.data();
    }
    TOVOFlicPutNext(w, pic.data(), p);
  }
  TOVOFlicClose(w);
  return base;
}

uint32_t Pixel(const GFile* g, int x, int y) {
  const uint8_t* p = g->frame_buffer + size_t(y) * size_t(g->frame_pitch) + size_t(x) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(GFileFlic, OpensAndDeliversFramesThroughThePalette) {
  testsupport::TempDir dir("gfile_flic");
  const std::string base = WriteClip(dir.path());
  ASSERT_FALSE(base.empty());
  g_messages.clear();
  // The name without its extension, frames 2 to 4.
  GFile* g = GFileOpen(base.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 256, 0, 0, 0, nullptr, nullptr,
                       Collect);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, GFILE_KIND_FLIC);
  EXPECT_STREQ(g->kind_name, "Flic");
  EXPECT_EQ(std::string(g->name), base + ".flc");
  EXPECT_EQ(g->total_frames, 4);
  EXPECT_EQ(g->frame_count, 3);
  EXPECT_EQ(g->first_frame, 1);
  EXPECT_EQ(g->source_width, 320);  // the pitch and the padded height
  EXPECT_EQ(g->source_height, 40);
  EXPECT_EQ(g->source_rate_num, 100000);
  EXPECT_EQ(g->source_rate_den, 3333);
  EXPECT_EQ(g->source_colour_depth, 8);

  const uint32_t expected[] = {0x02FD07, 0xC8FC07, 0x04FB07};  // frames 2, 3 (index 3 recoloured), 4
  for (int round = 0; round < 2; ++round) {
    for (uint32_t want : expected) {
      ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
      EXPECT_EQ(Pixel(g, 0, 0), want);
      EXPECT_EQ(Pixel(g, 317, 36), Pixel(g, 0, 0));
      EXPECT_EQ(Pixel(g, 318, 0), 0x00FF07u);  // padding: index 0
      EXPECT_EQ(Pixel(g, 0, 37), 0x00FF07u);
    }
    EXPECT_EQ(g->last_frame, 1);
    GFileReset(g);
  }
  EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), "1:Skipping frame 1..."), g_messages.end());
  GFileClose(g);
}

}  // namespace
