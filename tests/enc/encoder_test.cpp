// The encoder's movies decode to exactly the pictures the encoder reconstructed, on a
// small synthetic clip with motion, noise, flat areas and a cut; and the choices it
// makes are the expected ones for each kind of content.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "veld/enc/encoder_video.h"

#include "tests/support/temp_files.h"

namespace {

std::string TempDir() { return testsupport::MakeTempDir("encoder"); }

using testsupport::ReadAll;

// Frame i of the clip: a flat left part, a textured square moving right and down, a
// noisy strip, a gradient; frames from `cut` on show a different picture.
struct Clip {
  int w, h;
  std::vector<uint8_t> y, cb, cr, a;
  // Every sample depends only on the size, i and cut, so repeated calls give identical planes; the
  // thread test relies on that when it compares whole movies. Passing the frame count as cut keeps
  // the second picture from ever appearing. The alpha plane is filled even when a caller does not
  // use it.
  void Make(int i, int cut) {
    // Chroma dimensions round up, so a 57x35 picture has 29x18 chroma samples. The encoder input
    // and the cropped comparison below use the same rounding.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    y.assign(static_cast<size_t>(w * h), 0);
    cb.assign(static_cast<size_t>(cw * ch), 0);
    cr.assign(static_cast<size_t>(cw * ch), 0);
    a.assign(static_cast<size_t>(w * h), 0);
    // The generator restarts from a seed of its own for each frame, so the noise strip changes
    // from frame to frame and cannot be predicted from the last one, yet stays repeatable.
    uint32_t seed = 12345u + static_cast<uint32_t>(i) * 7u;
    for (int yy = 0; yy < h; ++yy)
      for (int x = 0; x < w; ++x) {
        int v;
        if (i >= cut) {
          // This luma does not depend on i, so it stands still after the cut, while Cb and alpha
          // keep moving. The values stay within 28 to 228.
          v = 128 + static_cast<int>(100 * std::sin(x * 0.3) * std::cos(yy * 0.2));
        } else if (x < w / 4) {
          v = 60;  // flat
        } else if (yy >= h - 8) {
          seed = seed * 1103515245u + 12345u;
          v = static_cast<int>((seed >> 16) & 255);  // noise
        } else {
          // Subtracting the displacement moves the pattern 2 pixels right and 1 down per frame:
          // what was at (20, 10) in frame 0 is at (22, 11) in frame 1.
          int sx = x - 2 * i, sy = yy - i;
          v = 40 + ((sx / 4 + sy / 4) & 1) * 120 + (sx & 7) * 4;  // moving texture
          if (x > 3 * w / 4) v = x * 2 % 256;                     // gradient
        }
        y[static_cast<size_t>(yy * w + x)] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        // Alpha: an opaque disc with a soft edge moving left, transparent around it.
        const double r = std::hypot(x - (w * 0.6 - 2 * i), yy - h * 0.5);
        // Alpha is 255 up to a radius of 0.3 h and then falls by 40 per pixel, reaching 0 about
        // 6.4 pixels further out. With h = 48 the disc is opaque to radius 14.4 and gone by about
        // 20.8.
        a[static_cast<size_t>(yy * w + x)] = static_cast<uint8_t>(std::clamp(255.0 - (r - h * 0.3) * 40, 0.0, 255.0));
      }
    for (int yy = 0; yy < ch; ++yy)
      for (int x = 0; x < cw; ++x) {
        // The Cb ramp slides one chroma sample left per frame, against the luma texture, so no
        // single displacement suits both. Cr is flat and jumps from 150 to 200 at the cut, which
        // makes the cut visible in chroma too.
        cb[static_cast<size_t>(yy * cw + x)] = static_cast<uint8_t>(100 + ((x + i) & 31));
        cr[static_cast<size_t>(yy * cw + x)] = static_cast<uint8_t>(i >= cut ? 200 : 150);
      }
  }
};

// Rows are Pitch bytes apart in the plane but only w bytes of each are kept, so padding beyond the
// picture never enters the comparison.
void AppendCropped(std::vector<uint8_t>& out, const VeldPlane& p, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) out.insert(out.end(), p.Data + y * p.Pitch, p.Data + y * p.Pitch + w);
}

// A keyint larger than the clip, such as 100, leaves the first frame and the cut as the only
// expected key frames.
struct Case {
  int w, h, quality, keyint;
  bool gray = false;
  bool alpha = false;
};

class EncoderRoundTrip : public ::testing::TestWithParam<Case> {};

// The reconstruction is collected after each Encode, then the finished movie is written out and
// decoded by the separate tool, and both sets of planes must agree byte for byte. In between, the
// summed statistics check key frame placement, quality and the block types chosen.
TEST_P(EncoderRoundTrip, DecoderShowsTheReconstruction) {
  const Case c = GetParam();
  veld::MovieSpec spec;
  spec.Width = c.w;
  spec.Height = c.h;
  if (c.gray) spec.VideoFlags = VELD_HEADER_GRAYSCALE;
  if (c.alpha) spec.VideoFlags |= VELD_HEADER_ALPHA;
  veld::enc::EncMovie movie(spec);
  ASSERT_TRUE(movie.ok());
  veld::enc::EncVideoSettings set;
  set.quality = c.quality;
  set.keyint = c.keyint;
  veld::enc::EncVideoEncoder enc(movie, c.w, c.h, set);
  Clip clip{c.w, c.h, {}, {}, {}, {}};
  const int frames = 10, cut = 7;
  std::vector<uint8_t> planes;
  uint32_t types[12] = {};
  std::vector<bool> keys;
  double sse = 0, samples = 0, alpha_sse = 0, alpha_samples = 0;
  for (int i = 0; i < frames; ++i) {
    clip.Make(i, cut);
    veld::enc::EncPicture pic{clip.y.data(), clip.cb.data(), clip.cr.data(), c.w, (c.w + 1) / 2, clip.a.data(), c.w};
    veld::enc::EncFrameStats st;
    ASSERT_TRUE(enc.Encode(pic, {}, &st));
    keys.push_back(st.key);
    for (int t = 0; t < 12; ++t) types[t] += st.block_types[t];
    sse += static_cast<double>(st.sse[0]);
    samples += static_cast<double>(st.samples[0]);
    const VeldPlaneSet& m = movie.Model();
    // With two plane sets Current selects the one to read; otherwise there is just set 0. It has
    // to be read here, before the next Encode moves the model on.
    const VeldPlane* s = m.Sets[m.SetCount == 2 ? m.Current : 0];
    AppendCropped(planes, s[VELD_PLANE_LUMA], c.w, c.h);
    if (!c.gray) {
      // The order luma, SLOT3, SLOT2, alpha must match the order of the tool's raw output, since
      // the two are compared as one run of bytes.
      AppendCropped(planes, s[VELD_PLANE_SLOT3], (c.w + 1) / 2, (c.h + 1) / 2);
      AppendCropped(planes, s[VELD_PLANE_SLOT2], (c.w + 1) / 2, (c.h + 1) / 2);
    }
    if (c.alpha) {
      AppendCropped(planes, s[VELD_PLANE_ALPHA], c.w, c.h);
      alpha_sse += static_cast<double>(st.sse[3]);
      alpha_samples += static_cast<double>(st.samples[3]);
    }
  }
  EXPECT_TRUE(keys[0]);
  EXPECT_TRUE(keys[cut]) << "scene cut";
  // Key frames at the cut and every keyint frames counted from the last key frame.
  for (int i = 1, last = 0; i < frames; ++i) {
    // The cut is checked above and left out here because it need not fall on the interval, but it
    // does restart the count. With keyint 5 the keys are 0, 5 and 7; with keyint 3 they are 0, 3,
    // 6 and 7.
    if (i != cut) {
      EXPECT_EQ(keys[i], i - last == c.keyint) << "frame " << i;
    }
    if (keys[i]) last = i;
  }
  // Errors are pooled over all ten frames before the logarithm is taken, so this is not a mean of
  // per-frame values. The floor of 1 avoids dividing by zero when the luma is reproduced exactly.
  const double psnr = 10 * std::log10(255.0 * 255.0 * samples / std::max(sse, 1.0));
  EXPECT_GT(psnr, c.quality >= 75 ? 30.0 : 22.0);
  if (c.alpha) {
    EXPECT_GT(10 * std::log10(255.0 * 255.0 * alpha_samples / std::max(alpha_sse, 1.0)), 30.0) << "alpha";
  }
  EXPECT_GT(types[0], 0u) << "skip";
  EXPECT_GT(types[5] + types[7], 0u) << "transform blocks";
  EXPECT_GT(types[6], 0u) << "fill";
  EXPECT_GT(types[3], 0u) << "run-fill";
  if (c.quality >= 75) {
    EXPECT_GT(types[2] + types[7], 0u) << "motion";
  }
  // Quality 40 meets both this condition and the next, so that case must show residue blocks and
  // two-colour patterns alike.
  if (c.quality >= 40) {
    EXPECT_GT(types[4], 0u) << "motion plus residue";
  }
  if (c.quality <= 40) {
    EXPECT_GT(types[8], 0u) << "two-colour pattern";
  }
  if (!c.gray) {
    EXPECT_GT(types[1], 0u) << "scaled 16x16";
  }

  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/clip.veld";
  ASSERT_TRUE(movie.WriteFile(file));
  const std::string tool = VELDTOOL_PATH;
  // The alpha switch is passed only when alpha planes were collected above; otherwise the two
  // sizes would differ. A 64x48 clip without alpha gives 4608 bytes a frame, 46080 in all.
  ASSERT_EQ(0, std::system((tool + " decode " + file + " --planes " + dir + "/planes.raw" + (c.alpha ? " --alpha" : "")).c_str()));
  std::vector<uint8_t> got = ReadAll(dir + "/planes.raw");
  EXPECT_EQ(got.size(), planes.size());
  EXPECT_TRUE(got == planes);
  std::filesystem::remove_all(dir);
}

// The 57x35 case has odd sides, which exercises the chroma rounding and the cropping at the right
// and bottom edges.
INSTANTIATE_TEST_SUITE_P(Clips, EncoderRoundTrip,
                         ::testing::Values(Case{64, 48, 75, 5}, Case{57, 35, 40, 100}, Case{48, 32, 100, 3},
                                           Case{80, 64, 5, 4}, Case{40, 24, 75, 4, true},
                                           Case{56, 40, 75, 5, false, true}));

// Smooth content is coded close to the source at high quality, and the bits shrink as
// the quality drops.
TEST(EncoderQuality, SmoothPictureAndRateOrder) {
  const int w = 64, h = 64;
  std::vector<uint8_t> y(w * h), c((w / 2) * (h / 2), 128);
  for (int yy = 0; yy < h; ++yy)
    for (int x = 0; x < w; ++x)
      y[yy * w + x] = static_cast<uint8_t>(128 + 90 * std::sin(x * 0.15 + yy * 0.07));
  // The qualities must run upwards, because each movie has to be larger than the one before it;
  // the first is compared with 0.
  size_t last = 0;
  for (int quality : {10, 50, 90}) {
    veld::MovieSpec spec;
    spec.Width = w;
    spec.Height = h;
    veld::enc::EncMovie movie(spec);
    veld::enc::EncVideoSettings set;
    set.quality = quality;
    veld::enc::EncVideoEncoder enc(movie, w, h, set);
    veld::enc::EncFrameStats st;
    ASSERT_TRUE(enc.Encode({y.data(), c.data(), c.data(), w, w / 2}, {}, &st));
    const double psnr = 10 * std::log10(255.0 * 255.0 * static_cast<double>(st.samples[0]) /
                                        std::max<double>(static_cast<double>(st.sse[0]), 1.0));
    EXPECT_GT(psnr, quality == 90 ? 40.0 : 25.0) << quality;
    size_t size = movie.Build().size();
    EXPECT_GT(size, last) << quality;
    last = size;
  }
}

// Bands are decided in parallel, but the movie is the same for any number of threads.
TEST(EncoderThreads, SameMovieForAnyThreadCount) {
  const int w = 96, h = 112, frames = 4;
  Clip clip{w, h, {}, {}, {}, {}};
  std::vector<uint8_t> movies[3];
  for (int threads = 1; threads <= 3; ++threads) {
    veld::MovieSpec spec;
    spec.Width = w;
    spec.Height = h;
    veld::enc::EncMovie movie(spec);
    veld::enc::EncVideoSettings set;
    set.threads = threads;
    veld::enc::EncVideoEncoder enc(movie, w, h, set);
    for (int i = 0; i < frames; ++i) {
      clip.Make(i, frames);
      ASSERT_TRUE(enc.Encode({clip.y.data(), clip.cb.data(), clip.cr.data(), w, w / 2}, {}, nullptr));
    }
    movies[threads - 1] = movie.Build();
  }
  EXPECT_EQ(movies[0], movies[1]);
  EXPECT_EQ(movies[0], movies[2]);
}

}  // namespace

namespace {

// With a bit rate the quantiser follows the buffer: a target far below what the quality
// costs coarsens it and makes a smaller movie, a generous one refines it.
TEST(EncoderRate, QuantiserFollowsTheTarget) {
  const int w = 96, h = 64, frames = 20;
  Clip clip{w, h, {}, {}, {}, {}};
  int final_q[2];
  size_t size[2];
  // At 30 frames a second these allow about 83 and 16667 bytes per frame. An uncompressed 96x64
  // frame takes 9216, so the second target can never be the limit.
  const uint32_t targets[2] = {20000, 4000000};
  for (int t = 0; t < 2; ++t) {
    veld::MovieSpec spec;
    spec.Width = w;
    spec.Height = h;
    veld::enc::EncMovie movie(spec);
    veld::enc::EncVideoSettings set;
    set.quality = 50;
    set.bitrate = targets[t];
    set.fps = 30;
    veld::enc::EncVideoEncoder enc(movie, w, h, set);
    for (int i = 0; i < frames; ++i) {
      clip.Make(i, frames);
      ASSERT_TRUE(enc.Encode({clip.y.data(), clip.cb.data(), clip.cr.data(), w, w / 2}, {}, nullptr));
    }
    // Read after the last frame, when the rate control has had the whole clip to move away from
    // its start. A higher quantiser is a coarser one.
    final_q[t] = enc.Quantiser();
    size[t] = movie.Build().size();
  }
  const int start = veld::enc::EncQuantiserForQuality(50);
  EXPECT_GT(final_q[0], start);
  EXPECT_LT(final_q[1], start);
  EXPECT_LT(size[0], size[1]);
}

// A reachable target is met over the clip, and no one-second span goes far above it.
TEST(EncoderRate, MeetsAReachableTarget) {
  const int w = 96, h = 64, frames = 90;
  Clip clip{w, h, {}, {}, {}, {}};
  // Returns the mean rate in bits per second: 90 frames at 30 a second last three seconds, so the
  // total is divided by 3. The cut at frame 45 puts an expensive change of picture in the middle.
  auto encode = [&](uint32_t bitrate, std::vector<double>* frame_bits) {
    veld::MovieSpec spec;
    spec.Width = w;
    spec.Height = h;
    veld::enc::EncMovie movie(spec);
    veld::enc::EncVideoSettings set;
    set.quality = 90;
    set.bitrate = bitrate;
    set.fps = 30;
    veld::enc::EncVideoEncoder enc(movie, w, h, set);
    double total = 0;
    for (int i = 0; i < frames; ++i) {
      clip.Make(i, 45);
      EXPECT_TRUE(enc.Encode({clip.y.data(), clip.cb.data(), clip.cr.data(), w, w / 2}, {}, nullptr));
      const double bits = static_cast<double>(movie.LastVideoBytes()) * 8;
      if (frame_bits) frame_bits->push_back(bits);
      total += bits;
    }
    return total * 30 / frames;
  };
  const double free = encode(0, nullptr);  // constant quality 90
  // The target is derived from what this clip really costs at quality 90, so it stays reachable if
  // the encoder's efficiency changes.
  const double target = free / 3;
  std::vector<double> bits;
  const double got = encode(static_cast<uint32_t>(target), &bits);
  EXPECT_NEAR(got, target, 0.15 * target);
  double window = 0, peak = 0;
  for (size_t i = 0; i < bits.size(); ++i) {
    // A running sum over the last 30 frames: from frame 30 on, the frame that leaves the window is
    // subtracted. As 30 frames are one second, the sum is itself a rate and compares directly with
    // the target.
    window += bits[i] - (i >= 30 ? bits[i - 30] : 0);
    // Before frame 29 the window is not yet full, so its sum would understate the rate.
    if (i >= 29) peak = std::max(peak, window);
  }
  EXPECT_LT(peak, 1.5 * target);
}

}  // namespace
