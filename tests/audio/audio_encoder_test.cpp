// Encoder set-up, level mapping, block layout of its output and the exactness of its coding
// transform against the decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "output/audio_block_coder.h"
#include "output/audio_encoder.h"
#include "output/audio_model.h"
#include "tests/audio/audio_codec_harness.h"
#include "util/lsb_bit_writer.h"
#include "veld/audio/audio_bit_reader.h"
#include "veld/audio/audio_decoder.h"
#include "veld/audio/audio_tables.h"
#include "veld/audio/audio_transform.h"

namespace {

TEST(AudioEncoder, LevelMapping) {
  const struct {
    uint32_t level;
    double m;
  } cases[] = {{0, 0}, {1, 9}, {4, 36}, {5, 36.6315790}, {47, 63.1578988}, {48, 63.7894}, {50, 65.0526},
               {99, 96.0}, {100, 96.0}, {1000, 96.0}};
  for (const auto& c : cases) EXPECT_NEAR(veld::audio::LevelToModel(c.level), c.m, 1e-3) << c.level;
}

TEST(AudioEncoder, SizesFollowRateChannelsAndVariant) {
  auto* e = CreateAudioEncoder(44100, 2, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->BlockBytes, 8192u);
  EXPECT_EQ(e->OverlapBytes, 512u);
  EXPECT_EQ(e->FirstBlock, 1u);
  std::memset(e->Window, 0, e->BlockBytes);
  const uint8_t* out;
  uint32_t decoded;
  EncodeAudioBlock(e, 0, e->BlockBytes, &out, &decoded);
  EXPECT_EQ(decoded, 7680u);
  EXPECT_EQ(e->FirstBlock, 0u);
  FreeAudioEncoder(e);
  e = CreateAudioEncoder(11025, 1, 0);
  EXPECT_EQ(e->BlockBytes, 1024u);
  EXPECT_EQ(e->OverlapBytes, 64u);
  FreeAudioEncoder(e);
}

TEST(AudioEncoder, DecodedBytesNeverExceedTheInput) {
  auto* e = CreateAudioEncoder(22050, 2, 0);
  const uint8_t* out;
  uint32_t decoded;
  // 1000 bytes in the first window, then nothing: the first block stands for all of them.
  for (uint32_t i = 0; i < 500; ++i) e->Window[i] = static_cast<int16_t>(i * 10);
  EncodeAudioBlock(e, 10, 1000, &out, &decoded);
  EXPECT_EQ(decoded, 1000u);
  EncodeAudioBlock(e, 10, 0, &out, &decoded);
  EXPECT_EQ(decoded, 0u);
  EXPECT_EQ(e->InputBytes, e->DecodedBytes);
  FreeAudioEncoder(e);
}

TEST(AudioEncoder, SilentBlockIsAllLongestRuns) {
  struct Case {
    uint32_t rate, channels, dct;
  } cases[] = {{44100, 2, 1}, {44100, 2, 0}, {11025, 1, 1}};
  for (const auto& c : cases) {
    auto l = veld::audio::MakeBlockLayout(c.rate, c.channels, c.dct != 0);
    auto* e = CreateAudioEncoder(c.rate, c.channels, c.dct);
    std::memset(e->Window, 0, e->BlockBytes);
    const uint8_t* out;
    uint32_t decoded;
    const uint32_t bytes = EncodeAudioBlock(e, 30, e->BlockBytes, &out, &decoded);
    // Per transform: two float fields, B indices, then (N - 2) / 8 groups (rounded up, a power
    // of two here) in runs of 64 groups of 9 bits each.
    const uint32_t runs = (l.length - 2 + 7) / 8 / 64;
    const uint32_t bits = (c.dct ? 2 : 0) + l.transforms * (58 + 8 * l.bands + 9 * runs);
    EXPECT_EQ(bytes, (bits + 31) / 32 * 4) << c.rate;
    veld::audio::BlockBitReader r(out, out + bytes);
    if (c.dct) r.Read(2);
    EXPECT_EQ(r.Read(29) >> 5, 0u);  // zero mantissas
    EXPECT_EQ(r.Read(29) >> 5, 0u);
    FreeAudioEncoder(e);
  }
}

TEST(AudioEncoder, ThresholdFloorMayWriteIndicesAbove95) {
  // Level 99 raises the floor by 48 dB, which pushes the top bands past the table.
  auto l = veld::audio::MakeBlockLayout(44100, 1, true);
  auto* e = CreateAudioEncoder(44100, 1, 1);
  std::mt19937 rng(3);
  for (uint32_t i = 0; i < l.block_samples; ++i) e->Window[i] = static_cast<int16_t>(rng() % 2000) - 1000;
  const uint8_t* out;
  uint32_t decoded;
  const uint32_t bytes = EncodeAudioBlock(e, 99, e->BlockBytes, &out, &decoded);
  veld::audio::BlockBitReader r(out, out + bytes);
  r.Read(2);
  r.Read(29), r.Read(29);
  uint32_t largest = 0;
  for (uint32_t b = 0; b < l.bands; ++b) largest = std::max(largest, r.Read(8));
  EXPECT_GT(largest, 95u);
  // The decoder takes such an index as 95 and decodes the block.
  auto* d = CreateAudioDecoder(44100, 1, 1);
  uint32_t deliver;
  const uint8_t* next;
  EXPECT_NE(DecodeAudioBlock(d, out, out + bytes, &deliver, &next), nullptr);
  EXPECT_EQ(next, out + bytes);
  FreeAudioDecoder(d);
  FreeAudioEncoder(e);
}

TEST(AudioEncoder, QuantiserSearchBisects) {
  // A band of one pair: the chosen step keeps the noise within what the model allows.
  veld::audio::BlockLayout l = veld::audio::MakeBlockLayout(44100, 1, true);
  l.bands = 1;
  l.edges[0] = 1;
  l.edges[1] = 2;
  const float* q = veld::audio::QuantiserTable();
  std::vector<float> s(8, 0.0f);
  s[2] = 1000.3f;
  s[3] = -17.0f;
  uint32_t previous = 0;
  for (double allowed : {0.0, 1.0, 50.0, 1e3, 1e5, 1e9}) {
    uint32_t index = 0;
    veld::audio::SearchQuantisers(l, s.data(), &allowed, &index);
    // No coarser index that keeps the band stays within the allowed noise.
    auto noise = [&](uint32_t i) {
      double e = 0;
      for (int k : {2, 3}) {
        double v = std::round(s[k] / q[i]);
        v = std::max(-32767.0, std::min(32767.0, v));
        e += (q[i] * v - s[k]) * (q[i] * v - s[k]);
      }
      return e;
    };
    EXPECT_LE(noise(index), std::max(allowed, noise(0))) << allowed;
    EXPECT_GE(index, previous) << allowed;  // more allowed noise never asks for a finer step
    previous = index;
  }
  // With noise to spare the largest noise wins, which is the first step (Q[50] > 2 x 1000.3)
  // that rounds the whole band to zero.
  EXPECT_EQ(previous, 50u);
}

TEST(AudioEncoder, CodingTransformInvertsTheDecoder) {
  // With the finest quantiser everywhere the decoded block equals the input within the
  // rounding of the coefficients, for every variant and channel count.
  struct Case {
    uint32_t rate, channels, dct;
  } cases[] = {{11025, 1, 1}, {22050, 2, 1}, {44100, 2, 0}, {48000, 1, 0}};
  std::mt19937 rng(8);
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.rate);
    auto l = veld::audio::MakeBlockLayout(cs.rate, cs.channels, cs.dct != 0);
    const uint32_t n = l.length;
    const auto* t = veld::audio::TransformTablesFor(n);
    std::vector<int16_t> input(l.block_samples);
    for (auto& x : input) x = static_cast<int16_t>(static_cast<int>(rng() % 601) - 300);
    std::vector<uint8_t> bytes(1 << 16);
    veld::FixedBitWriter w(bytes.data(), bytes.size());
    if (cs.dct) w.Put(0, 2);
    const float scale = static_cast<float>(1.0 / std::sqrt(double(n)));
    for (uint32_t tr = 0; tr < l.transforms; ++tr) {
      std::vector<float> x(n), c(n), buf(n + 2);
      for (uint32_t i = 0; i < n; ++i) x[i] = input[tr + i * (cs.dct ? l.channels : 1)];
      if (cs.dct) {
        veld::audio::ForwardCosineTransform(*t, x.data(), c.data(), buf.data());
        c[0] *= 0.5f;
      } else {
        veld::audio::ForwardRealTransform(*t, x.data(), c.data(), buf.data());
      }
      std::vector<int32_t> values(n, 0);
      for (uint32_t i = 0; i < n; ++i) c[i] *= scale;
      for (uint32_t i = 2; i < n; ++i) values[i] = static_cast<int32_t>(std::lround(c[i]));
      uint32_t index[25] = {};
      veld::audio::WriteTransform(w, l, c.data(), index, values.data());
    }
    bytes.resize(w.Finish());
    auto* d = CreateAudioDecoder(cs.rate, cs.channels, cs.dct);
    uint32_t deliver;
    const uint8_t* next;
    const int16_t* pcm = DecodeAudioBlock(d, bytes.data(), bytes.data() + bytes.size(), &deliver, &next);
    int worst = 0;
    for (uint32_t i = 0; i < l.block_samples; ++i) worst = std::max(worst, std::abs(pcm[i] - input[i]));
    EXPECT_LE(worst, 3);
    FreeAudioDecoder(d);
  }
}

}  // namespace
