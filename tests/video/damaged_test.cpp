// Damaged payloads: the decoder stays inside its buffers and behaves as documented in
// video_decoder.h.
#include <gtest/gtest.h>

#include "tests/support/random_blocks.h"
#include "tests/video/plane_fixture.h"
#include "veld/enc/payload_writer.h"
#include "veld/video/scan_tables.h"

using namespace veld::video;

namespace {

using namespace vtest;

TEST(Damaged, RefillLargerThanItsBufferStopsThePlane) {
  PlaneBits b(16);
  b.Count(kStreamTypes, (1u << veld::video::CountFieldWidth(kStreamTypes, 16)) - 1);  // more than the buffer holds
  b.w.PutBit(1);
  b.w.Put(6, 4);
  Planes p(16, 16);
  uint32_t count = 7;
  p.Decode(b.Bytes(64), 0, &count);
  for (uint8_t v : p.dst) ASSERT_EQ(v, 0x55);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(p.map[0], 0);
}

TEST(Damaged, MissingValueStopsThePlaneAfterTheBlocksBefore) {
  PlaneBits b(16);
  b.Count(kStreamTypes, 1);  // the row has two columns
  b.w.PutBit(1);
  b.w.Put(6, 4);
  b.Close(kStreamSubTypes);
  b.Count(kStreamColours, 1);
  b.w.PutBit(0);
  b.Colour(0x42);
  for (int s = kStreamPatterns; s <= kStreamRuns; ++s) b.Close(s);
  Planes p(16, 16);
  uint32_t count;
  p.Decode(b.Bytes(), 0, &count);
  EXPECT_EQ(p.At(0, 0), 0x42);
  EXPECT_EQ(p.At(8, 0), 0x55);
  EXPECT_EQ(p.At(0, 8), 0x55);
}

TEST(Damaged, RunsPastSixtyFourPositionsAreCut) {
  PlaneBits b(8);
  b.Count(kStreamTypes, 2);
  b.w.PutBit(1);
  b.w.Put(3, 4);
  b.Close(kStreamSubTypes);
  b.Count(kStreamColours, 6);
  b.w.PutBit(0);
  for (uint32_t c : {0x10u, 0x20u, 0x30u, 0x40u, 0x50u, 0x60u}) b.Colour(c);
  for (int s = kStreamPatterns; s < kStreamRuns; ++s) b.Close(s);
  b.Count(kStreamRuns, 6);
  b.w.PutBit(0);
  for (uint32_t r : {15u, 15u, 15u, 11u, 15u, 15u}) b.w.Put(r, 4);
  // Block 1: scan pattern 5, five fill runs of 16, 16, 16, 12 and 16 (cut to 4).
  b.w.Put(5, 4);
  for (int k = 0; k < 5; ++k) b.w.PutBit(1);
  // Block 2 (next row) goes on from the next values: one fill run of 16... then the
  // stream is used up and the plane stops.
  b.w.Put(0, 4);
  b.w.PutBit(1);
  Planes p(8, 16);
  uint32_t count;
  p.Decode(b.Bytes(), 0, &count);
  const uint8_t want[5] = {0x10, 0x20, 0x30, 0x40, 0x50};
  for (int i = 0; i < 64; ++i) {
    int run = i < 48 ? i / 16 : (i < 60 ? 3 : 4);
    int pos = kRunScan[5][i];
    ASSERT_EQ(p.At(pos % 8, pos / 8), want[run]) << i;
  }
  EXPECT_EQ(p.At(0, 8), 0x55);  // the second block stopped the plane
}

TEST(Damaged, MotionSourcesAreClampedIntoTheReferencePlane) {
  VeldPlaneSet dec{}, model{};
  VeldStreamBuffers sb{};
  veld::video::PlaneSetAlloc(&dec, 24, 16, 2, false);
  veld::video::PlaneSetAlloc(&model, 24, 16, 2, false);
  veld::video::StreamBuffersAlloc(&sb, 24);
  // Reference: every sample different.
  for (VeldPlaneSet* s : {&dec, &model})
    for (int i = 0; i < 24 * 16; ++i) s->Sets[0][0].Data[i] = static_cast<uint8_t>(i * 7);
  auto luma = veld::enc::EncUniformBlocks(6, 2);
  luma[0].dx = -15, luma[0].dy = -15;  // from (-15, -15): clamped to (0, 0)
  luma[2].dx = 15, luma[2].dy = 3;     // from (31, 3): clamped to (16, 3)
  auto chroma = veld::enc::EncUniformBlocks(2, 10);
  veld::enc::EncFrame f;
  f.luma = luma.data();
  f.slot2 = f.slot3 = chroma.data();
  std::vector<uint8_t> out, map(2), dec_map(2);
  uint32_t want;
  ASSERT_TRUE(veld::enc::EncWriteVideoPayload(out, &model, map.data(), 2, f, sb.Size, 0, 0, {}, &want));
  DecodeVideoPayload(&dec, dec_map.data(), 2, out.data(), out.data() + out.size(), 0, &sb, 0, 0);
  const uint8_t* ref = dec.Sets[0][0].Data;
  const uint8_t* d = dec.Sets[1][0].Data;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(d[y * 24 + x], ref[y * 24 + x]);
      ASSERT_EQ(d[y * 24 + 16 + x], ref[(y + 3) * 24 + 16 + x]);
    }
  EXPECT_EQ(0, memcmp(d, model.Sets[1][0].Data, 24 * 16));
  veld::video::PlaneSetFree(&dec);
  veld::video::PlaneSetFree(&model);
  veld::video::StreamBuffersFree(&sb);
}

TEST(Damaged, NarrowBlockMapDecodesNothing) {
  VeldPlaneSet dec{};
  VeldStreamBuffers sb{};
  veld::video::PlaneSetAlloc(&dec, 64, 16, 2, false);
  veld::video::StreamBuffersAlloc(&sb, 64);
  std::vector<uint8_t> payload(64, 0xFF), map(16);
  EXPECT_EQ(DecodeVideoPayload(&dec, map.data(), 2, payload.data(), payload.data() + payload.size(), 0, &sb, 0, 0), 0u);
  EXPECT_EQ(dec.Current, 0);
  veld::video::PlaneSetFree(&dec);
  veld::video::StreamBuffersFree(&sb);
}

// Written frames cut short, with flipped bytes and with random bytes, for every
// revision and layout: all decode without leaving their buffers (checked by the
// sanitizer build) and without hanging.
TEST(Damaged, TruncatedFlippedAndRandomPayloads) {
  const uint32_t layouts[][2] = {{0, 0},
                                 {VELD_REV_OLDCODES, 0},
                                 {VELD_REV_OLDCODES | VELD_REV_SWAPUV, 0},
                                 {VELD_OPEN_LUMA_ONLY, VELD_HEADER_GRAYSCALE},
                                 {VELD_OPEN_WITH_ALPHA, VELD_HEADER_ALPHA},
                                 {0, VELD_HEADER_ALPHA}};
  veld::enc::EncRng rng(77);
  for (auto& l : layouts) {
    for (int sets = 1; sets <= 2; ++sets) {
      const int32_t w = 40, h = 24;
      VeldPlaneSet dec{}, model{};
      VeldStreamBuffers sb{};
      bool alpha = (l[0] & VELD_OPEN_WITH_ALPHA) != 0;
      veld::video::PlaneSetAlloc(&dec, w, h, sets, alpha);
      veld::video::PlaneSetAlloc(&model, w, h, sets, alpha);
      veld::video::StreamBuffersAlloc(&sb, w);
      std::vector<uint8_t> map(3 * 2), dec_map(3 * 2);
      for (int round = 0; round < 30; ++round) {
        auto luma = enctest::RandomPlane(rng, 40, 24, enctest::kUniform, true, true);
        auto a = enctest::RandomPlane(rng, 40, 24, enctest::kUniform, true, true);
        auto c2 = enctest::RandomPlane(rng, 24, 16, enctest::kUniform, true, true);
        auto c3 = enctest::RandomPlane(rng, 24, 16, enctest::kUniform, true, true);
        veld::enc::EncFrame f;
        f.alpha = a.data();
        f.luma = luma.data();
        f.slot2 = c2.data();
        f.slot3 = c3.data();
        std::vector<uint8_t> out;
        uint32_t want;
        if (!veld::enc::EncWriteVideoPayload(out, &model, map.data(), 3, f, sb.Size, l[0], l[1], {}, &want)) continue;
        std::vector<uint8_t> damaged;
        switch (round % 3) {
          case 0: damaged.assign(out.begin(), out.begin() + static_cast<ptrdiff_t>(rng.Below(static_cast<uint32_t>(out.size())))); break;
          case 1:
            damaged = out;
            for (int k = 0; k < 4; ++k) damaged[rng.Below(static_cast<uint32_t>(damaged.size()))] ^= static_cast<uint8_t>(1 + rng.Below(255));
            break;
          default:
            damaged.resize(rng.Below(400));
            for (auto& x : damaged) x = static_cast<uint8_t>(rng.Next());
            break;
        }
        std::fill(dec_map.begin(), dec_map.end(), 0);
        DecodeVideoPayload(&dec, dec_map.data(), 3, damaged.data(), damaged.data() + damaged.size(), 0, &sb, l[0], l[1]);
      }
      veld::video::PlaneSetFree(&dec);
      veld::video::PlaneSetFree(&model);
      veld::video::StreamBuffersFree(&sb);
    }
  }
}

}  // namespace

// Rows of motion blocks with one offset are copied as a whole where the sources stay
// inside, and block by block where the last ones are clamped at the edge; skips between
// them; in place (one plane set) and between two sets, as the writer's model has it.
TEST(Damaged, MotionAndSkipRunsAsTheWriterModelHasThem) {
  for (int32_t sets : {1, 2}) {
    VeldPlaneSet dec{}, model{};
    VeldStreamBuffers sb{};
    veld::video::PlaneSetAlloc(&dec, 48, 16, sets, false);
    veld::video::PlaneSetAlloc(&model, 48, 16, sets, false);
    veld::video::StreamBuffersAlloc(&sb, 48);
    for (VeldPlaneSet* s : {&dec, &model})
      for (int p = 0; p < 3; ++p) {
        VeldPlane& pl = s->Sets[0][p];
        for (int i = 0; i < pl.Pitch * (p ? s->ChromaHeight : s->LumaHeight); ++i)
          pl.Data[i] = static_cast<uint8_t>(i * 7 + p);
      }
    auto luma = veld::enc::EncUniformBlocks(12, 2);
    for (int c = 0; c < 6; ++c) luma[static_cast<size_t>(c)].dx = 3;  // the last source is clamped
    luma[6].type = luma[7].type = 0;
    for (int c = 8; c < 12; ++c) luma[static_cast<size_t>(c)].dx = -3, luma[static_cast<size_t>(c)].dy = -2;
    luma[10].dx = -4;  // a different offset breaks the run
    auto chroma = veld::enc::EncUniformBlocks(3, 2);
    for (auto& b : chroma) b.dx = 2, b.dy = 1;
    veld::enc::EncFrame f;
    f.luma = luma.data();
    f.slot2 = f.slot3 = chroma.data();
    std::vector<uint8_t> out, map(3), dec_map(3);
    uint32_t want, got;
    ASSERT_TRUE(veld::enc::EncWriteVideoPayload(out, &model, map.data(), 3, f, sb.Size, 0, 0, {}, &want));
    got = DecodeVideoPayload(&dec, dec_map.data(), 3, out.data(), out.data() + out.size(), 0, &sb, 0, 0);
    EXPECT_EQ(got, want) << sets;
    const int cur = sets - 1;
    EXPECT_EQ(0, memcmp(dec.Sets[cur][0].Data, model.Sets[cur][0].Data, static_cast<size_t>(dec.Sets[cur][0].Pitch) * 16)) << sets;
    EXPECT_EQ(0, memcmp(dec.Sets[cur][1].Data, model.Sets[cur][1].Data, static_cast<size_t>(dec.Sets[cur][1].Pitch) * 8)) << sets;
    EXPECT_EQ(dec_map, map) << sets;
    veld::video::PlaneSetFree(&dec);
    veld::video::PlaneSetFree(&model);
    veld::video::StreamBuffersFree(&sb);
  }
}
