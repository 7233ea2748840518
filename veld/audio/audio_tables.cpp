/*
 * Holds the constant tables of the sound format and derives a block's sizes from sample rate,
 * channels and variant. The band edges follow from the critical frequencies, scaled to the
 * transform length and cut off at half the sampling rate. The decoder sizes its buffers and walks
 * the coefficients by this one layout.
 */
#include "veld/audio/audio_tables.h"

#include <cmath>

namespace veld::audio {

const uint32_t kCriticalFrequencies[kCriticalCount] = {0,    100,  200,  300,  400,  510,  630,  770,  920,
                                                        1080, 1270, 1480, 1720, 2000, 2320, 2700, 3150,
                                                        3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};

const uint32_t kRunLengths[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

namespace {
struct QuantiserValues {
  float q[kQuantiserCount];
  QuantiserValues() {
    for (uint32_t i = 0; i < kQuantiserCount; ++i)
      q[i] = static_cast<float>(std::exp(0.15289164787221953823 * static_cast<double>(i)));
  }
};
}  // namespace

const float* QuantiserTable() {
  static const QuantiserValues values;
  return values.q;
}

uint32_t AudioBaseLength(uint32_t sample_rate) {
  if (sample_rate < 22050) return 512;
  if (sample_rate < 44100) return 1024;
  return 2048;
}

BlockLayout MakeBlockLayout(uint32_t sample_rate, uint32_t channels, bool dct) {
  BlockLayout l{};
  l.dct = dct;
  l.channels = channels == 2 ? 2 : 1;
  l.base_length = AudioBaseLength(sample_rate);
  l.length = dct ? l.base_length : l.base_length * l.channels;
  l.transforms = dct ? l.channels : 1;
  // The FFT variant runs one transform over both channels interleaved, so its rate and length
  // double for stereo.
  const uint64_t rate = dct ? uint64_t{sample_rate} : uint64_t{sample_rate} * l.channels;
  l.half_rate = static_cast<uint32_t>((rate + 1) / 2);
  l.bands = kCriticalCount;
  for (uint32_t j = 0; j < kCriticalCount; ++j) {
    // At 22050 Hz mono H is 11025, so 12000 ends the search with 23 bands. A rate of 0 gives no
    // bands, which keeps the division by H below from running.
    if (kCriticalFrequencies[j] >= l.half_rate) {
      l.bands = j;
      break;
    }
  }
  const uint32_t pairs = l.length / 2;
  for (uint32_t j = 0; j < l.bands; ++j) {
    // Below B the frequency is under H, so the edge stays below N / 2. Band 0 starts at
    // pair 1: pair 0 holds the two values sent as float fields.
    uint32_t e = kCriticalFrequencies[j] * pairs / l.half_rate;
    l.edges[j] = e == 0 ? 1 : e;
  }
  l.edges[l.bands] = pairs;
  l.block_samples = l.base_length * l.channels;
  l.overlap_samples = l.block_samples / 16;
  return l;
}

}  // namespace veld::audio
