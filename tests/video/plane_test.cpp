#include <gtest/gtest.h>

#include "tests/video/plane_fixture.h"
#include "veld/enc/payload_writer.h"

namespace {

using namespace vtest;

void CloseAllBut(PlaneBits& b, std::initializer_list<int> open, int from) {
  for (int s = from; s < 9; ++s)
    if (std::find(open.begin(), open.end(), s) == open.end()) b.Close(s);
}

TEST(DecodePlane, ColourValuesPlainAndInTheOlderMapping) {
  struct {
    uint8_t coded;
    uint32_t flags;
    uint8_t shown;
  } cases[] = {{0x12, 0, 0x12},    {0x12, VELD_REV_OLDCODES, 0x92}, {0x00, VELD_REV_OLDCODES, 0x80},
               {0x7F, VELD_REV_OLDCODES, 0xFF}, {0x80, VELD_REV_OLDCODES, 0x80}, {0x81, VELD_REV_OLDCODES, 0x7F},
               {0xFF, VELD_REV_OLDCODES, 0x01}, {0xFF, 0, 0xFF}};
  for (auto c : cases) {
    // Two fill blocks; the sub-type stream is closed by a zero count at once and the
    // plane still decodes, since no block needs a sub-type.
    PlaneBits b(16);
    b.Count(kStreamTypes, 2);
    b.w.PutBit(1);
    b.w.Put(6, 4);
    b.Close(kStreamSubTypes);
    b.Count(kStreamColours, 2);
    b.w.PutBit(0);
    b.Colour(c.coded);
    b.Colour(0x34);
    CloseAllBut(b, {}, kStreamPatterns);
    Planes p(16, 8);
    uint32_t count = 99;
    p.Decode(b.Bytes(), c.flags, &count);
    EXPECT_EQ(p.At(0, 0), c.shown);
    EXPECT_EQ(p.At(7, 7), c.shown);
    EXPECT_EQ(p.At(8, 0), c.flags ? veld::video::MapOldColour(0x34) : 0x34);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(p.map[0], 1);
  }
}

TEST(DecodePlane, LeftoverValuesCarryToTheNextRowWithoutARefill) {
  PlaneBits b(8);
  b.Count(kStreamTypes, 2);
  b.w.PutBit(1);
  b.w.Put(6, 4);
  b.Close(kStreamSubTypes);
  b.Count(kStreamColours, 2);
  b.w.PutBit(0);
  b.Colour(0xAB);
  b.Colour(0xCD);
  CloseAllBut(b, {}, kStreamPatterns);
  const uint64_t bits = b.w.BitCount();
  std::vector<uint8_t> bytes = b.Bytes(64);
  Planes p(8, 16);
  uint32_t count;
  const uint8_t* end = p.Decode(bytes, 0, &count);
  EXPECT_EQ(p.At(0, 0), 0xAB);
  EXPECT_EQ(p.At(0, 8), 0xCD);
  // The second row read nothing: the plane ends after the first row's bits.
  EXPECT_EQ(end, bytes.data() + (bits + 31) / 32 * 4);
}

TEST(DecodePlane, RunCodeAsFirstSymbolRepeatsSkip) {
  PlaneBits b(32);
  b.Count(kStreamTypes, 4);
  b.w.PutBit(0);
  b.w.Put(12, 4);  // run of 4 copies of the last value, which starts at 0
  CloseAllBut(b, {}, kStreamSubTypes);
  Planes p(32, 8, 0x00, 0x77);
  uint32_t count;
  p.Decode(b.Bytes(), 0, &count);
  for (uint8_t v : p.dst) ASSERT_EQ(v, 0x77);
  EXPECT_EQ(count, 4u);  // no block marked its area
  EXPECT_EQ(p.map[0] + p.map[1], 0);
}

TEST(DecodePlane, InterDcGroupWithZeroLengthRepeatsThePreviousValue) {
  // Nine inter blocks (dx = dy = 0) over a plane of 72 x 8, no coefficients: DC values
  // 40, then a group of eight with L = 0 (all 40), so every block adds the same.
  PlaneBits b(72);
  b.Count(kStreamTypes, 9);
  b.w.PutBit(1);
  b.w.Put(7, 4);
  b.Close(kStreamSubTypes);
  b.Close(kStreamColours);
  b.Close(kStreamPatterns);
  for (int s : {kStreamDx, kStreamDy}) {
    b.Count(s, 9);
    b.w.PutBit(1);
    b.w.Put(0, 4);
  }
  b.Close(kStreamIntraDc);
  b.Count(kStreamInterDc, 9);
  b.w.Put(40, 10);
  b.w.PutBit(0);  // sign
  b.w.Put(0, 4);  // L = 0
  b.Close(kStreamRuns);
  for (int k = 0; k < 9; ++k) {
    b.w.Put(0, 4);  // no coefficients
    b.w.Put(0, 4);  // quantiser 0
  }
  Planes p(72, 8, 0, 10);
  uint32_t count;
  p.Decode(b.Bytes(), 0, &count);
  for (uint8_t v : p.dst) ASSERT_EQ(v, 10 + 5);  // 40 x 32 = 1280 -> (1280 + 127) >> 8 = 5
}

TEST(DecodeVideoPayload, CountsOfAllSkipFramesColourAndGrayscale) {
  struct {
    uint32_t movie, header, want;
  } cases[] = {{0, 0, 4}, {VELD_OPEN_LUMA_ONLY, VELD_HEADER_GRAYSCALE, 16 / 4}, {VELD_OPEN_LUMA_ONLY, 0, 4}};
  for (auto c : cases) {
    VeldPlaneSet dec{}, model{};
    VeldStreamBuffers sb{};
    veld::video::PlaneSetAlloc(&dec, 32, 32, 2, false);
    veld::video::PlaneSetAlloc(&model, 32, 32, 2, false);
    veld::video::StreamBuffersAlloc(&sb, 32);
    auto luma = veld::enc::EncUniformBlocks(16, 0), chroma = veld::enc::EncUniformBlocks(4, 0);
    veld::enc::EncFrame f;
    f.luma = luma.data();
    f.slot2 = f.slot3 = chroma.data();
    std::vector<uint8_t> out, map(4), dec_map(4);
    uint32_t want = 0;
    ASSERT_TRUE(veld::enc::EncWriteVideoPayload(out, &model, map.data(), 2, f, sb.Size, c.movie, c.header, {}, &want));
    uint32_t got = DecodeVideoPayload(&dec, dec_map.data(), 2, out.data(), out.data() + out.size(), 1, &sb, c.movie,
                                      c.header);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(want, c.want);
    EXPECT_EQ(dec.Current, 1);
    veld::video::PlaneSetFree(&dec);
    veld::video::PlaneSetFree(&model);
    veld::video::StreamBuffersFree(&sb);
  }
}

}  // namespace
