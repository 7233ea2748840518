/*
 * Checks the payload writer directly against the decoder, without a movie file between them. Each
 * test describes a frame as block decisions, has the writer turn it into payload bytes while it
 * updates its own model planes, and mostly then decodes those bytes into a second set of planes.
 * The counts or the planes of the two sides must agree. The tests cover a frame of nothing but
 * skips, a realistic run of frames, and DC values at the limit of what a refill can start with.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/random_blocks.h"
#include "veld/enc/payload_writer.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

namespace {

// One side for the writer (model, map) and one for the decoder (dec, dec_map), with two plane sets
// each and no alpha. The stream buffers are shared: the writer is given their Size and the decoder
// the buffers themselves.
struct Pair {
  VeldPlaneSet dec{}, model{};
  VeldStreamBuffers sb{};
  std::vector<uint8_t> map, dec_map;
  int32_t cols;
  Pair(int32_t w, int32_t h) {
    veld::video::PlaneSetAlloc(&dec, w, h, 2, false);
    veld::video::PlaneSetAlloc(&model, w, h, 2, false);
    veld::video::StreamBuffersAlloc(&sb, w);
    cols = (w + 15) / 16;
    map.resize(static_cast<size_t>(cols * ((h + 15) / 16)));
    dec_map = map;
  }
  ~Pair() {
    veld::video::PlaneSetFree(&dec);
    veld::video::PlaneSetFree(&model);
    veld::video::StreamBuffersFree(&sb);
  }
};

TEST(Writer, AllSkipFrameIsTinyThroughRepeatsAndRunCodes) {
  Pair p(640, 480);
  // Counts of 8 x 8 blocks: 640 x 480 luma is 80 x 60 of them, and each half-size chroma plane is
  // 40 x 30.
  auto luma = veld::enc::EncUniformBlocks(80 * 60, 0), chroma = veld::enc::EncUniformBlocks(40 * 30, 0);
  veld::enc::EncFrame f;
  f.luma = luma.data();
  f.slot2 = f.slot3 = chroma.data();
  std::vector<uint8_t> out;
  uint32_t count;
  ASSERT_TRUE(veld::enc::EncWriteVideoPayload(out, &p.model, p.map.data(), p.cols, f, p.sb.Size, 0, 0, {}, &count));
  // The three planes have 4800 + 2 * 1200 = 7200 blocks, so this limit holds only if long runs are
  // coded together.
  EXPECT_LT(out.size(), 120u);
  EXPECT_EQ(count, 40u * 30u);
  EXPECT_EQ(DecodeVideoPayload(&p.dec, p.dec_map.data(), p.cols, out.data(), out.data() + out.size(), 0, &p.sb, 0, 0),
            count);
}

TEST(Writer, RealisticMixRoundTripsWithCheapAndRandomChoices) {
  Pair p(176, 144);
  veld::enc::EncRng rng(4);
  for (int frame = 0; frame < 12; ++frame) {
    const auto& mix = frame % 6 == 0 ? enctest::kKeyframe : enctest::kRealistic;
    auto luma = enctest::RandomPlane(rng, 176, 144, mix, false, false);
    auto c2 = enctest::RandomPlane(rng, 88, 72, mix, false, false);
    auto c3 = enctest::RandomPlane(rng, 88, 72, mix, false, false);
    veld::enc::EncFrame f;
    f.luma = luma.data();
    f.slot2 = c2.data();
    f.slot3 = c3.data();
    std::vector<uint8_t> out;
    uint32_t count;
    veld::enc::EncPlaneOptions opt;
    // Even frames get a nonzero seed for random choices, odd frames seed 0 for the cheap ones.
    opt.seed = frame % 2 ? 0 : 50u + static_cast<uint32_t>(frame);
    // Unlike the uniform mix of the round-trip tests, a refusal here is a failure.
    ASSERT_TRUE(veld::enc::EncWriteVideoPayload(out, &p.model, p.map.data(), p.cols, f, p.sb.Size, 0, 0, opt, &count));
    std::fill(p.dec_map.begin(), p.dec_map.end(), 0);
    ASSERT_EQ(DecodeVideoPayload(&p.dec, p.dec_map.data(), p.cols, out.data(), out.data() + out.size(), 0, &p.sb, 0, 0),
              count);
    for (int k = 0; k < 3; ++k) {
      size_t n = k == 0 ? 176u * 144u : 88u * 72u;
      ASSERT_EQ(0, memcmp(p.dec.Sets[p.dec.Current][k].Data, p.model.Sets[p.model.Current][k].Data, n)) << frame;
    }
  }
}

TEST(Writer, DcValuesThatCannotStartARefillAreRefused) {
  // An intra DC above 2047 cannot be the first value of a refill: the plane's first
  // value here, so the writer refuses rather than write something else.
  Pair p(16, 16);
  auto luma = veld::enc::EncUniformBlocks(4, 5);
  luma[0].dc = 4000;
  auto chroma = veld::enc::EncUniformBlocks(1, 10);
  veld::enc::EncFrame f;
  f.luma = luma.data();
  f.slot2 = f.slot3 = chroma.data();
  std::vector<uint8_t> out;
  uint32_t count;
  EXPECT_FALSE(veld::enc::EncWriteVideoPayload(out, &p.model, p.map.data(), p.cols, f, p.sb.Size, 0, 0, {}, &count));
  // As a later value of a refill it is coded by a delta, with 16-bit wrap-around.
  Pair q(16, 16);
  // 2047 is the largest value that may come first. The step from 4000 to -30000 is -34000, which
  // does not fit in 16 signed bits and wraps to 31536; the decoder must wrap the same way to land
  // on -30000.
  luma[0].dc = 2047;
  luma[1].dc = 4000;
  luma[2].dc = static_cast<uint16_t>(-30000);
  luma[3].dc = 100;
  ASSERT_TRUE(veld::enc::EncWriteVideoPayload(out, &q.model, q.map.data(), q.cols, f, q.sb.Size, 0, 0, {}, &count));
  DecodeVideoPayload(&q.dec, q.dec_map.data(), q.cols, out.data(), out.data() + out.size(), 0, &q.sb, 0, 0);
  EXPECT_EQ(0, memcmp(q.dec.Sets[1][0].Data, q.model.Sets[1][0].Data, 256));
}

}  // namespace
