// Block layout, coefficient parsing, PCM conversion, cross-fade and damaged input of the
// audio decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "output/audio_block_coder.h"
#include "util/lsb_bit_writer.h"
#include "veld/audio/audio_coefficients.h"
#include "veld/audio/audio_decoder.h"
#include "veld/audio/audio_pcm.h"
#include "veld/audio/audio_tables.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Block {
  std::vector<uint8_t> bytes;
  explicit Block(size_t capacity = 65536) : bytes(capacity, 0) {}
};

// Bits of a block written field by field.
struct BlockBuilder {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(65536, 0);
  // Must stay declared after `bytes`, since members are initialised in order and the writer takes
  // that buffer's address and size.
  veld::FixedBitWriter w{bytes.data(), bytes.size()};
  void Bits(uint32_t v, unsigned n) { w.Put(v, n); }
  // Exponent in bits 0-4, mantissa in bits 5-27, sign in bit 28. The value is m x 2^(p - 23), so p
  // = 23, m = 7 reads as 7.0. `m` must stay below 2^23 or it runs into the sign.
  void Float(uint32_t p, uint32_t m, uint32_t sign) { w.Put(p | (m << 5) | (sign << 28), 29); }
  std::vector<uint8_t> Finish() {
    bytes.resize(w.Finish());
    return bytes;
  }
};

// The base length steps up at 22050 and 44100 Hz, which is why 22049 and 44099 are among the
// cases. Stereo with DCT gives two transforms of the base length; without DCT it gives one
// transform of twice that length over the interleaved samples. Half rates round up: 11025 becomes
// 5513.
TEST(AudioLayout, LengthsBandsAndEdges) {
  struct Case {
    uint32_t rate, channels;
    bool dct;
    uint32_t base, length, transforms, half, bands;
  } cases[] = {
      {8000, 1, true, 512, 512, 1, 4000, 18},      {11025, 1, true, 512, 512, 1, 5513, 20},
      {11025, 2, false, 512, 1024, 1, 11025, 23},  {22050, 1, false, 1024, 1024, 1, 11025, 23},
      {32000, 2, true, 1024, 1024, 2, 16000, 25},  {44100, 2, false, 2048, 4096, 1, 44100, 25},
      {44100, 2, true, 2048, 2048, 2, 22050, 25},  {48000, 1, true, 2048, 2048, 1, 24000, 25},
      {22049, 1, true, 512, 512, 1, 11025, 23},    {44099, 1, true, 1024, 1024, 1, 22050, 25},
  };
  for (const Case& c : cases) {
    auto l = veld::audio::MakeBlockLayout(c.rate, c.channels, c.dct);
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(l.base_length, c.base);
    EXPECT_EQ(l.length, c.length);
    EXPECT_EQ(l.transforms, c.transforms);
    EXPECT_EQ(l.half_rate, c.half);
    EXPECT_EQ(l.bands, c.bands);
    EXPECT_EQ(l.edges[0], 1u);
    EXPECT_EQ(l.edges[l.bands], l.length / 2);
    EXPECT_EQ(l.block_samples, c.base * c.channels);
    EXPECT_EQ(l.overlap_samples, c.base * c.channels / 16);
    for (uint32_t j = 1; j < l.bands; ++j)
      EXPECT_EQ(l.edges[j], veld::audio::kCriticalFrequencies[j] * (l.length / 2) / l.half_rate);
  }
  auto l = veld::audio::MakeBlockLayout(44100, 2, false);
  EXPECT_EQ(l.edges[1], 4u);
  EXPECT_EQ(l.edges[24], 719u);
}

TEST(AudioFloatField, ValuesSignsAndMantissaZero) {
  // 5 x 2^0 = 5, then 2^22 x 2^-23 = 0.5, then -(3 x 2^1) = -6.
  EXPECT_EQ(veld::audio::FloatFieldValue(23 | (5u << 5)), 5.0f);
  EXPECT_EQ(veld::audio::FloatFieldValue(0 | (1u << 27)), 0.5f);
  EXPECT_EQ(veld::audio::FloatFieldValue(24 | (3u << 5) | (1u << 28)), -6.0f);
  // There is no hidden leading one: a zero mantissa means zero whatever the exponent and sign.
  for (uint32_t p = 0; p < 32; ++p) {
    EXPECT_EQ(veld::audio::FloatFieldValue(p), 0.0f);
    EXPECT_EQ(veld::audio::FloatFieldValue(p | (1u << 28)), 0.0f);
  }
  EXPECT_TRUE(std::isfinite(veld::audio::FloatFieldValue(31 | (0x7FFFFFu << 5))));
  // The encoder's field gives the value back.
  for (float x : {0.0f, 0.3f, -1.0f, 123.456f, -70000.25f, 2000000.0f})
    EXPECT_NEAR(veld::audio::FloatFieldValue(veld::audio::MakeFloatField(x)), x, std::fabs(x) * 1e-6 + 1e-6);
}

// 11025 Hz mono DCT: N = 512, bands 0..19 with E[1] = 4, E[2] = 9.
TEST(AudioCoefficients, WidthZeroGroupsMoveTheBandQuantiserOn) {
  auto l = veld::audio::MakeBlockLayout(11025, 1, true);
  ASSERT_EQ(l.edges[1], 4u);
  ASSERT_EQ(l.edges[2], 9u);
  const float* q = veld::audio::QuantiserTable();
  BlockBuilder b;
  b.Float(23, 7, 0);
  b.Float(23, 3, 1);
  // One 8-bit quantiser index per band. Band 1 covers coefficients 8..17 and band 2 starts at 18,
  // twice the edges 4 and 9.
  for (uint32_t j = 0; j < l.bands; ++j) b.Bits(j == 1 ? 10 : j == 2 ? 200 : 0, 8);  // 200 counts as 95
  // A group is a 0 flag, a 4-bit width and eight values. This one has no values to read, yet the
  // band must still move on inside it, or the group at 10 would be scaled with band 0's step.
  b.Bits(0, 1), b.Bits(0, 4);            // 2..9: zeros, passes the edge at 8
  b.Bits(0, 1), b.Bits(2, 4);            // 10..17: width 2
  // A sign bit follows only a non-zero magnitude. The values are 0, -1, 2, -3 and then the same
  // again.
  for (int k = 0; k < 8; ++k) b.Bits(k % 4, 2), (k % 4 ? b.Bits(k & 1, 1) : void());
  b.Bits(0, 1), b.Bits(1, 4);            // 18..25: width 1, all ones, positive
  for (int k = 0; k < 8; ++k) b.Bits(1, 1), b.Bits(0, 1);
  // Flag 1 starts a run. From coefficient 26, 64 groups would reach 538, so the reader has to stop
  // at 512 to stay inside the array.
  b.Bits(1, 1), b.Bits(15, 4), b.Bits(0, 4);  // run of 64 groups, cut at N
  auto bytes = b.Finish();
  veld::audio::BlockBitReader r(bytes.data(), bytes.data() + bytes.size());
  // Filled with -1 so that a coefficient the reader fails to write shows up.
  std::vector<float> c(512, -1.0f);
  veld::audio::ReadBlockCoefficients(r, l, c.data());
  EXPECT_EQ(c[0], 7.0f);
  EXPECT_EQ(c[1], -3.0f);
  for (int k = 2; k < 10; ++k) EXPECT_EQ(c[k], 0.0f);
  for (int k = 0; k < 8; ++k) {
    const float v = static_cast<float>(k % 4) * q[10];
    EXPECT_EQ(c[10 + k], (k & 1) ? -v : v) << k;
  }
  for (int k = 18; k < 26; ++k) EXPECT_EQ(c[k], q[95]);
  for (int k = 26; k < 512; ++k) ASSERT_EQ(c[k], 0.0f);
  EXPECT_EQ(r.WordsUsed() * 4, bytes.size());
}

TEST(AudioPcm, RoundsHalvesToEvenAndSaturates) {
  // 32767.4 still fits after rounding, while 32767.6 would become 32768 and has to be clamped.
  const float in[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 40000.0f, -40000.0f, 32767.4f, 32767.6f, -32768.6f};
  const int16_t want[] = {0, 2, 2, 0, -2, -2, 32767, -32768, 32767, 32767, -32768};
  int16_t out[11];
  veld::audio::FloatsToPcm(in, 1.0f, 11, out, 1);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

// One DCT transform with only c[0] set decodes to a constant c[0] x 2 / sqrt(N).
void WriteConstantTransform(BlockBuilder& b, const veld::audio::BlockLayout& l, uint32_t p, uint32_t m, uint32_t sign) {
  b.Float(p, m, sign);
  b.Float(0, 0, 0);
  for (uint32_t j = 0; j < l.bands; ++j) b.Bits(0, 8);
  // Zero groups for all remaining coefficients, in runs of 64. A length of 512 has 64 groups and
  // needs one run; 2048 has 256 and needs four.
  for (uint32_t g = 0; g < (l.length - 2 + 7) / 8; g += 64) b.Bits(1, 1), b.Bits(15, 4), b.Bits(0, 4);
}

// Goes through the library's own field reading and PCM rounding, so tests can compare exactly. For
// n = 512, p = 20, m = 5000: 625 x 0.0884 = 55.2, which gives 55.
int16_t ConstantValue(uint32_t n, uint32_t p, uint32_t m, uint32_t sign) {
  float scale = static_cast<float>(2.0 / std::sqrt(double(n)));
  float v = veld::audio::FloatFieldValue(p | (m << 5) | (sign << 28)) * scale;
  int16_t out;
  veld::audio::FloatsToPcm(&v, 1.0f, 1, &out, 1);
  return out;
}

TEST(AudioDecoder, FirstBlockPlainThenInterleavedCrossFade) {
  auto* d = CreateAudioDecoder(11025, 2, 1);
  ASSERT_NE(d, nullptr);
  auto l = veld::audio::MakeBlockLayout(11025, 2, true);
  const uint32_t ov = l.overlap_samples;  // 64 interleaved samples
  const uint32_t fields[4][2] = {{20, 5000}, {21, 7001}, {19, 3333}, {22, 6000}};  // a, b, then c, d
  std::vector<uint8_t> blocks[2];
  for (int i = 0; i < 2; ++i) {
    BlockBuilder b;
    b.Bits(3, 2);  // the two leading bits carry nothing
    WriteConstantTransform(b, l, fields[2 * i][0], fields[2 * i][1], 0);
    // The second transform is the second channel; its negative sign makes swapped channels
    // visible.
    WriteConstantTransform(b, l, fields[2 * i + 1][0], fields[2 * i + 1][1], 1);
    blocks[i] = b.Finish();
  }
  int16_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = ConstantValue(512, fields[i][0], fields[i][1], i % 2);
  uint32_t deliver = 0;
  const uint8_t* next = nullptr;
  const int16_t* pcm = DecodeAudioBlock(d, blocks[0].data(), blocks[0].data() + blocks[0].size(), &deliver, &next);
  ASSERT_NE(pcm, nullptr);
  // The last 64 samples are held back for the blend with the next block, although the returned
  // buffer holds all 1024, as the loop below checks.
  EXPECT_EQ(deliver, (1024u - 64u) * 2);
  EXPECT_EQ(next, blocks[0].data() + blocks[0].size());
  for (uint32_t k = 0; k < 1024; ++k) ASSERT_EQ(pcm[k], v[k % 2]) << k;
  pcm = DecodeAudioBlock(d, blocks[1].data(), blocks[1].data() + blocks[1].size(), &deliver, &next);
  for (uint32_t k = 0; k < ov; ++k) {
    // The weight follows the interleaved index, not the frame. For k = 32 in the first channel,
    // (55 x 32 + 32 x 18) / 64 = 36.5, cut to 36. The casts keep the sum signed; with an unsigned
    // `ov` negative samples would wrap.
    const int32_t tail = v[k % 2], now = v[2 + k % 2];
    ASSERT_EQ(pcm[k], (tail * int32_t(ov - k) + int32_t(k) * now) / int32_t(ov)) << k;
  }
  for (uint32_t k = ov; k < 1024; ++k) ASSERT_EQ(pcm[k], v[2 + k % 2]) << k;
  FreeAudioDecoder(d);
}

TEST(AudioDecoder, SaturatesAndAcceptsLargeExponents) {
  for (uint32_t sign : {0u, 1u}) {
    auto* d = CreateAudioDecoder(22050, 1, 1);
    auto l = veld::audio::MakeBlockLayout(22050, 1, true);
    BlockBuilder b;
    b.Bits(0, 2);
    // The largest field is about 2^31, and after scaling by 2 / sqrt(1024) still about 1.3 x 10^8,
    // so every sample must clamp.
    WriteConstantTransform(b, l, 31, 0x7FFFFF, sign);
    auto bytes = b.Finish();
    uint32_t deliver;
    const uint8_t* next;
    const int16_t* pcm = DecodeAudioBlock(d, bytes.data(), bytes.data() + bytes.size(), &deliver, &next);
    for (uint32_t k = 0; k < 1024; ++k) ASSERT_EQ(pcm[k], sign ? -32768 : 32767);
    FreeAudioDecoder(d);
  }
}

TEST(AudioDecoder, SilentBlockAndItsEnd) {
  // All-zero bits: floats 0, quantiser index 0, every group a single zero group.
  std::vector<uint8_t> zeros(4096, 0);
  struct Case {
    uint32_t rate, channels, dct;
  } cases[] = {{11025, 1, 1}, {44100, 2, 0}, {44100, 2, 1}};
  for (const Case& c : cases) {
    auto l = veld::audio::MakeBlockLayout(c.rate, c.channels, c.dct != 0);
    auto* d = CreateAudioDecoder(c.rate, c.channels, c.dct);
    uint32_t deliver;
    const uint8_t* next;
    const int16_t* pcm = DecodeAudioBlock(d, zeros.data(), zeros.data() + zeros.size(), &deliver, &next);
    for (uint32_t k = 0; k < l.block_samples; ++k) ASSERT_EQ(pcm[k], 0);
    // Two 29-bit floats, 8 bits per band and 5 bits per group. For 11025 Hz mono that is 58 + 160
    // + 320 = 538 bits; with the 2 leading bits, 540 round up to 17 words or 68 bytes.
    const uint32_t per_transform = 58 + 8 * l.bands + 5 * ((l.length - 2 + 7) / 8);
    const uint32_t bits = (c.dct ? 2 : 0) + per_transform * l.transforms;
    EXPECT_EQ(next - zeros.data(), (bits + 31) / 32 * 4) << c.rate;
    EXPECT_EQ(deliver, (l.block_samples - l.overlap_samples) * 2);
    FreeAudioDecoder(d);
  }
}

TEST(AudioDecoder, BitsPastTheEndReadAsZero) {
  // A block cut short decodes as if its missing bytes were zero, also when the cut is not
  // on a word boundary and when the block starts at or past the end.
  std::mt19937 rng(5);
  std::vector<uint8_t> data(6000);
  for (auto& x : data) x = static_cast<uint8_t>(rng());
  for (size_t cut : {0u, 1u, 7u, 50u, 333u, 2000u}) {
    std::vector<uint8_t> zeroed(data);
    std::fill(zeroed.begin() + cut, zeroed.end(), 0);
    // Separate decoders, so that neither block is cross-faded with the other's tail.
    auto* a = CreateAudioDecoder(44100, 2, 0);
    auto* b = CreateAudioDecoder(44100, 2, 0);
    uint32_t da, db;
    const uint8_t *na, *nb;
    const int16_t* pa = DecodeAudioBlock(a, data.data(), data.data() + cut, &da, &na);
    const int16_t* pb = DecodeAudioBlock(b, zeroed.data(), zeroed.data() + zeroed.size(), &db, &nb);
    EXPECT_EQ(0, std::memcmp(pa, pb, 4096 * 2)) << cut;
    // `next` counts the bits consumed, even those past the end. With a cut of 0 it lies 356 bytes
    // beyond the given end, so a caller has to compare it with its own limit.
    EXPECT_EQ(na - data.data(), nb - zeroed.data());
    FreeAudioDecoder(a);
    FreeAudioDecoder(b);
  }
  auto* d = CreateAudioDecoder(8000, 1, 1);
  uint32_t deliver;
  const uint8_t* next;
  // The start lies 50 bytes behind the end, so not even the first word may be read from the data.
  const int16_t* pcm = DecodeAudioBlock(d, data.data() + 100, data.data() + 50, &deliver, &next);
  for (int k = 0; k < 512; ++k) ASSERT_EQ(pcm[k], 0);
  FreeAudioDecoder(d);
}

// Reference: decoded coefficients from values and indices, transformed by the defining sums
// in double precision.
std::vector<double> ReferenceSamples(const veld::audio::BlockLayout& l, const std::vector<float>& c) {
  const uint32_t n = l.length;
  std::vector<double> y(n);
  for (uint32_t k = 0; k < n; ++k) {
    double s = 0;
    // The constant term has full weight here, unlike in a usual inverse DCT, where it is halved.
    if (l.dct) {
      for (uint32_t j = 0; j < n; ++j) s += c[j] * std::cos(kPi * j * (k + 0.5) / n);
    } else {
      // The first two slots hold the constant and the alternating term, both halved. After them
      // come cosine and sine pairs.
      s = (c[0] + c[1] * std::cos(kPi * k)) / 2;
      for (uint32_t j = 1; j < n / 2; ++j)
        s += c[2 * j] * std::cos(2 * kPi * j * k / n) + c[2 * j + 1] * std::sin(2 * kPi * j * k / n);
    }
    y[k] = s * 2.0 / std::sqrt(double(n));
  }
  return y;
}

TEST(AudioDecoder, RandomBlocksMatchTheDefinition) {
  struct Case {
    uint32_t rate, channels, dct;
  } cases[] = {{11025, 1, 1}, {22050, 2, 1}, {16000, 2, 0}, {44100, 1, 0}};
  std::mt19937 rng(11);
  const float* q = veld::audio::QuantiserTable();
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.rate);
    auto l = veld::audio::MakeBlockLayout(cs.rate, cs.channels, cs.dct != 0);
    const uint32_t n = l.length;
    std::vector<uint8_t> bytes(65536);
    veld::FixedBitWriter w(bytes.data(), bytes.size());
    if (cs.dct) w.Put(0, 2);
    std::vector<std::vector<float>> coefficient(l.transforms);
    for (uint32_t t = 0; t < l.transforms; ++t) {
      std::vector<float> c(n, 0.0f);
      c[0] = static_cast<float>(rng() % 20000) - 10000.0f;
      c[1] = static_cast<float>(rng() % 2000) / 7.0f;
      uint32_t index[25];
      // Indices stay below 40, clear of the clamp at 95, so `q[index[band]]` below needs no limit.
      for (uint32_t b = 0; b < l.bands; ++b) index[b] = rng() % 40;
      std::vector<int32_t> values(n, 0);
      for (uint32_t k = 2; k < n; ++k) {
        // Sparse values with stretches of zeros, so that runs and width-0 groups occur.
        if ((k / 64) % 3 == 0) continue;
        values[k] = static_cast<int32_t>(rng() % 9) - 4;
      }
      veld::audio::WriteTransform(w, l, c.data(), index, values.data());
      // The block stores these two rounded to a 23-bit mantissa, so the reference must start from
      // the rounded values too.
      c[0] = veld::audio::FloatFieldValue(veld::audio::MakeFloatField(c[0]));
      c[1] = veld::audio::FloatFieldValue(veld::audio::MakeFloatField(c[1]));
      for (uint32_t k = 2; k < n; ++k) {
        // Edges count coefficient pairs, hence the factor 2 when finding the band of `k`.
        uint32_t band = 0;
        while (band + 1 < l.bands && 2 * l.edges[band + 1] <= k) ++band;
        c[k] = static_cast<float>(values[k]) * q[index[band]];
      }
      coefficient[t] = c;
    }
    bytes.resize(w.Finish());
    auto* d = CreateAudioDecoder(cs.rate, cs.channels, cs.dct);
    uint32_t deliver;
    const uint8_t* next;
    const int16_t* pcm = DecodeAudioBlock(d, bytes.data(), bytes.data() + bytes.size(), &deliver, &next);
    EXPECT_EQ(next, bytes.data() + bytes.size());
    for (uint32_t t = 0; t < l.transforms; ++t) {
      auto y = ReferenceSamples(l, coefficient[t]);
      for (uint32_t k = 0; k < n; ++k) {
        // The decoder saturates, so the reference has to be clamped before comparing.
        const double want = std::max(-32768.0, std::min(32767.0, y[k]));
        // Transforms are interleaved sample by sample; without DCT there is a single one, which
        // already holds both channels in order. Rounding to an integer accounts for up to 0.5 of
        // the tolerance.
        ASSERT_NEAR(pcm[k * l.transforms + t], want, 1.01) << t << " " << k;
      }
    }
    FreeAudioDecoder(d);
  }
}

}  // namespace
