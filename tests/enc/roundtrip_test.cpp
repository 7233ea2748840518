// Round trips: random block decisions written by the writer, decoded by the decoder, and
// the decoded planes, block map and count compared with what the writer says.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/random_blocks.h"
#include "veld/enc/payload_writer.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

namespace {

// Holds the decoder's planes and the writer's model side by side. Both are allocated alike and
// carry over from one frame to the next, so they must stay equal for the whole movie.
struct Movie {
  VeldPlaneSet dec{}, model{};
  VeldStreamBuffers streams{};
  std::vector<uint8_t> dec_map, model_map;
  int32_t block_columns = 0;
  uint32_t movie_flags = 0, header_flags = 0;

  // Allocation is checked with EXPECT because the ASSERT macros return from the function, which a
  // constructor does not allow.
  Movie(int32_t w, int32_t h, int32_t sets, uint32_t movie, uint32_t header) : movie_flags(movie), header_flags(header) {
    // Only the open flag allocates an alpha plane. A movie whose header alone has the alpha flag
    // is decoded without one.
    bool alpha = (movie & VELD_OPEN_WITH_ALPHA) != 0;
    EXPECT_TRUE(veld::video::PlaneSetAlloc(&dec, w, h, sets, alpha));
    EXPECT_TRUE(veld::video::PlaneSetAlloc(&model, w, h, sets, alpha));
    EXPECT_TRUE(veld::video::StreamBuffersAlloc(&streams, w));
    block_columns = (w + 15) / 16;
    // One map byte for each 16 x 16 luma block, with partial blocks counted: a width of 33 gives
    // (33 + 15) / 16 = 3 columns. The rows come from the allocated luma height, not from h.
    size_t cells = static_cast<size_t>(block_columns) * static_cast<size_t>((dec.LumaHeight + 15) / 16);
    dec_map.assign(cells, 0);
    model_map.assign(cells, 0);
  }
  ~Movie() {
    veld::video::PlaneSetFree(&dec);
    veld::video::PlaneSetFree(&model);
    veld::video::StreamBuffersFree(&streams);
  }

  // Writes and decodes one frame; returns false on a writer failure.
  bool Frame(const veld::enc::EncFrame& f, uint32_t seed, size_t* bytes = nullptr) {
    std::vector<uint8_t> out;
    uint32_t want = 0;
    veld::enc::EncPlaneOptions opt;
    opt.seed = seed;
    // The writer gets the model planes and map to work on and reports its count in want. A refusal
    // returns before the decoder is called, so the decoder's planes keep the previous frame.
    if (!veld::enc::EncWriteVideoPayload(out, &model, model_map.data(), block_columns, f, streams.Size, movie_flags, header_flags,
                              opt, &want))
      return false;
    if (bytes) *bytes = out.size();
    std::vector<uint8_t> payload(out);  // exactly sized, so any overread is caught
    // Clearing leaves only the marks the decoder makes for this frame, which must equal the
    // writer's map.
    std::fill(dec_map.begin(), dec_map.end(), 0);
    uint32_t got = DecodeVideoPayload(&dec, dec_map.data(), block_columns, payload.data(),
                                      payload.data() + payload.size(), 0, &streams, movie_flags, header_flags);
    EXPECT_EQ(got, want);
    EXPECT_EQ(dec_map, model_map);
    EXPECT_EQ(dec.Current, model.Current);
    // Every set is compared, not just the current one, so a stray write into the other set shows
    // up at the frame that caused it.
    for (int s = 0; s < dec.SetCount; ++s)
      for (int k = 0; k < 4; ++k) {
        const VeldPlane& a = dec.Sets[s][k];
        const VeldPlane& b = model.Sets[s][k];
        // Planes that were not allocated, such as alpha in most cases, have nothing to compare.
        if (!a.Present) continue;
        bool luma = k == VELD_PLANE_LUMA || k == VELD_PLANE_ALPHA;
        size_t n = static_cast<size_t>(luma ? dec.LumaWidth * dec.LumaHeight : dec.ChromaWidth * dec.ChromaHeight);
        EXPECT_EQ(0, std::memcmp(a.Data, b.Data, n)) << "set " << s << " plane " << k;
      }
    return true;
  }
};

struct Case {
  int32_t w, h, sets;
  uint32_t movie, header;
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, RandomDecisionsDecodeToTheWritersPlanes) {
  const Case c = GetParam();
  Movie m(c.w, c.h, c.sets, c.movie, c.header);
  // Mixing the case's values into the seed gives the cases different but repeatable block
  // decisions.
  veld::enc::EncRng rng(c.w * 131u + c.h * 7u + c.sets + c.movie + (c.header >> 8));
  int written = 0;
  for (int frame = 0; frame < 24; ++frame) {
    // Edges are on for frames 2, 5, 8 and so on, extremes for frames 1, 5, 9 and so on. The two
    // meet at frames 5 and 17, so each is tried both alone and together with the other.
    bool edges = frame % 3 == 2;
    bool extremes = frame % 4 == 1;
    auto luma = enctest::RandomPlane(rng, m.dec.LumaWidth, m.dec.LumaHeight, enctest::kUniform, extremes, edges);
    auto alpha = enctest::RandomPlane(rng, m.dec.LumaWidth, m.dec.LumaHeight, enctest::kUniform, extremes, edges);
    auto s2 = enctest::RandomPlane(rng, m.dec.ChromaWidth, m.dec.ChromaHeight, enctest::kUniform, extremes, edges);
    auto s3 = enctest::RandomPlane(rng, m.dec.ChromaWidth, m.dec.ChromaHeight, enctest::kUniform, extremes, edges);
    veld::enc::EncFrame f;
    f.alpha = alpha.data();
    f.luma = luma.data();
    f.slot2 = s2.data();
    f.slot3 = s3.data();
    // Odd frames use the writer's random choices (tables, lists, refill sizes, run codes).
    if (m.Frame(f, frame % 2 ? 1000u + static_cast<uint32_t>(frame) : 0u)) ++written;
    // Stop at the first frame that differs, since the planes carry over and later frames would
    // mostly repeat the same mismatch.
    if (HasFailure()) return;
  }
  // Uniformly random decisions can include ones the writer refuses, for example a DC too large to
  // start a refill. Up to 4 of the 24 frames may be lost that way; more would leave too little
  // tested.
  EXPECT_GE(written, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RoundTrip,
    ::testing::Values(Case{64, 48, 2, 0, 0}, Case{17, 9, 2, 0, 0}, Case{33, 47, 2, 0, 0}, Case{8, 8, 2, 0, 0},
                      Case{40, 24, 1, 0, 0}, Case{72, 56, 1, 0, 0},
                      Case{48, 40, 2, VELD_REV_OLDCODES, 0},                     // letter h
                      Case{50, 30, 2, VELD_REV_OLDCODES | VELD_REV_SWAPUV, 0},  // letters f, g
                      Case{48, 32, 2, VELD_OPEN_LUMA_ONLY, VELD_HEADER_GRAYSCALE},
                      Case{40, 40, 2, VELD_OPEN_WITH_ALPHA, VELD_HEADER_ALPHA},
                      Case{40, 40, 2, 0, VELD_HEADER_ALPHA},  // alpha present, not wanted
                      Case{56, 24, 1, VELD_OPEN_WITH_ALPHA | VELD_REV_OLDCODES, VELD_HEADER_ALPHA},
                      Case{320, 64, 2, 0, 0}));

}  // namespace
