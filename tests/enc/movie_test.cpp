// Whole movies made by the movie encoder, decoded by `veldtool decode`: the raw planes
// and the counts must be exactly what the encoder says the decoder produces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/random_blocks.h"
#include "veld/enc/movie_encoder.h"

#include "tests/support/temp_files.h"

namespace {

std::string TempDir() { return testsupport::MakeTempDir("enc_movie"); }

using testsupport::ReadAll;

// Copies row by row from Pitch-spaced rows and keeps only the first w samples of each, so padding
// to the right of the picture never enters the expected bytes.
void AppendCropped(std::vector<uint8_t>& out, const VeldPlane& p, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) out.insert(out.end(), p.Data + y * p.Pitch, p.Data + y * p.Pitch + w);
}

// The alpha member drives both sides: it sets decode_alpha in the encoder and adds --alpha to the
// tool's command line. A case with the alpha header flag but alpha false therefore expects no
// alpha plane in the output.
struct Case {
  char revision;
  int32_t w, h;
  uint32_t video_flags;
  bool all_key, alpha;
};

class MovieRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(MovieRoundTrip, ToolOutputsMatchTheEncoder) {
  const Case c = GetParam();
  veld::MovieSpec spec;
  spec.Revision = c.revision;
  spec.Width = c.w;
  spec.Height = c.h;
  spec.VideoFlags = c.video_flags;
  veld::enc::EncOptions options;
  options.all_keyframes = c.all_key;
  options.decode_alpha = c.alpha;
  options.seed = c.revision == 'h' ? 5 : 0;
  veld::enc::EncMovie movie(spec, options);
  ASSERT_TRUE(movie.ok());
  // A reference, not a copy: after each AddFrame it shows the planes the encoder says a decoder
  // would hold at that point.
  const VeldPlaneSet& m = movie.Model();
  const bool gray = (c.video_flags & VELD_HEADER_GRAYSCALE) != 0;
  const bool swap = c.revision == 'f' || c.revision == 'g';
  std::vector<uint8_t> planes;
  std::string counts;
  // The seed depends only on the case, so a failure repeats exactly. For 'i' at 64 x 48 it is 64 *
  // 31 + 48 + 105 = 2137.
  veld::enc::EncRng rng(static_cast<uint64_t>(c.w * 31 + c.h + c.revision));
  const int frames = 6;
  for (int i = 0; i < frames; ++i) {
    // Without all_key, frames 0 and 3 of the six are keyframes and the others use the realistic
    // mix.
    bool key = c.all_key || i % 3 == 0;
    const auto& mix = key ? enctest::kKeyframe : enctest::kRealistic;
    // All four planes are drawn even for gray movies or those without alpha. The frame below only
    // points into these vectors, so they must live until AddFrame returns.
    auto l = enctest::RandomPlane(rng, m.LumaWidth, m.LumaHeight, mix, false, false);
    auto a = enctest::RandomPlane(rng, m.LumaWidth, m.LumaHeight, mix, false, false);
    auto c2 = enctest::RandomPlane(rng, m.ChromaWidth, m.ChromaHeight, mix, false, false);
    auto c3 = enctest::RandomPlane(rng, m.ChromaWidth, m.ChromaHeight, mix, false, false);
    veld::enc::EncFrame f;
    f.alpha = a.data();
    f.luma = l.data();
    f.slot2 = c2.data();
    f.slot3 = c3.data();
    uint32_t count;
    ASSERT_TRUE(movie.AddFrame(f, key, &count));
    // This has to match the tool's text byte for byte, including its frame numbers starting at 1.
    counts += "frame " + std::to_string(i + 1) + " unchanged " + std::to_string(count) + "\n";
    // With two plane sets the frame just added is in the one Current names; otherwise it is in set
    // 0.
    const VeldPlane* set = m.Sets[m.SetCount == 2 ? m.Current : 0];
    AppendCropped(planes, set[VELD_PLANE_LUMA], c.w, c.h);
    if (!gray) {
      // The order of the two chroma planes in the output is fixed, but the slots holding them
      // trade places for revisions f and g. Sizes round up, so a 33 x 17 picture has 17 x 9
      // chroma.
      AppendCropped(planes, set[swap ? VELD_PLANE_SLOT2 : VELD_PLANE_SLOT3], (c.w + 1) / 2, (c.h + 1) / 2);
      AppendCropped(planes, set[swap ? VELD_PLANE_SLOT3 : VELD_PLANE_SLOT2], (c.w + 1) / 2, (c.h + 1) / 2);
    }
    if (c.alpha && (c.video_flags & VELD_HEADER_ALPHA)) AppendCropped(planes, set[VELD_PLANE_ALPHA], c.w, c.h);
  }
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/movie.veld";
  ASSERT_TRUE(movie.WriteFile(file));
  const std::string tool = VELDTOOL_PATH;
  const std::string alpha_arg = c.alpha ? " --alpha" : "";
  ASSERT_EQ(0, std::system((tool + " decode " + file + " --planes " + dir + "/planes.raw" + alpha_arg).c_str()));
  ASSERT_EQ(0, std::system((tool + " decode " + file + " --counts" + alpha_arg + " > " + dir + "/counts.txt").c_str()));
  std::vector<uint8_t> got = ReadAll(dir + "/planes.raw");
  // The sizes are compared separately so that a mismatch prints two numbers, while the content
  // check prints no bytes.
  EXPECT_EQ(got.size(), planes.size());
  EXPECT_TRUE(got == planes);
  std::vector<uint8_t> got_counts = ReadAll(dir + "/counts.txt");
  EXPECT_EQ(std::string(got_counts.begin(), got_counts.end()), counts);
  // --frames limits the output to the first frames.
  ASSERT_EQ(0, std::system((tool + " decode " + file + " --frames 2 --planes " + dir + "/two.raw" + alpha_arg).c_str()));
  // Each frame adds the same number of bytes, so the total divides evenly. At 64 x 48 a frame is
  // 3072 + 2 * 768 = 4608 bytes, and two frames are 9216.
  EXPECT_EQ(ReadAll(dir + "/two.raw").size(), planes.size() / frames * 2);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieRoundTrip,
                         ::testing::Values(Case{'i', 64, 48, 0, false, false}, Case{'i', 33, 17, 0, false, false},
                                           Case{'h', 40, 24, 0, false, false}, Case{'g', 50, 30, 0, false, false},
                                           Case{'f', 24, 16, 0, true, false},
                                           Case{'i', 48, 32, VELD_HEADER_GRAYSCALE, false, false},
                                           Case{'i', 40, 40, VELD_HEADER_ALPHA, false, true},
                                           Case{'h', 40, 40, VELD_HEADER_ALPHA, false, false},
                                           Case{'i', 32, 32, 0, true, false}));

}  // namespace
