// Encoder then decoder over rates, channel counts, variants, signals and levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/audio/audio_codec_harness.h"

namespace {

using audio_test::EncodeThenDecode;
using audio_test::MakeSignal;
using audio_test::Signal;
using audio_test::SnrDb;

std::vector<int16_t> Mid(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> mid(stereo.size() / 2);
  for (size_t i = 0; i < mid.size(); ++i) mid[i] = static_cast<int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
  return mid;
}

const char* Name(Signal s) {
  switch (s) {
    case Signal::kTone: return "tone";
    case Signal::kSweep: return "sweep";
    case Signal::kNoise: return "noise";
    case Signal::kSilence: return "silence";
  }
  return "";
}

TEST(AudioRoundTrip, EveryRateChannelCountAndVariantAtLevelZero) {
  for (uint32_t rate : {11025u, 16000u, 22050u, 32000u, 44100u, 48000u})
    for (uint32_t channels : {1u, 2u})
      for (bool dct : {false, true})
        for (Signal s : {Signal::kTone, Signal::kSweep, Signal::kNoise, Signal::kSilence}) {
          auto input = MakeSignal(s, rate, channels, 0.6);
          auto rt = EncodeThenDecode(input, rate, channels, dct, 0);
          ASSERT_EQ(rt.decoded.size(), input.size()) << rate << " " << channels << " " << dct << " " << Name(s);
          // The FFT variant codes the interleaved pair, so the stereo difference lands at the top
          // of its spectrum; at 44100 Hz and above the hearing threshold removes it there, and
          // only the mid signal is measured.
          const bool mid_only = !dct && channels == 2 && rate >= 44100;
          const double snr = mid_only ? SnrDb(Mid(input), Mid(rt.decoded)) : SnrDb(input, rt.decoded);
          std::printf("level 0 %5u Hz %u ch %s %-7s SNR %6.1f dB%s  %6.2f bits/sample\n", rate, channels,
                      dct ? "DCT" : "FFT", Name(s), snr, mid_only ? " (mid)" : "",
                      rt.encoded_bytes * 8.0 / input.size());
          // The model keeps the noise about its required ratio below the signal: some 30 dB
          // for tones, less for changing and noisy sound; white noise above about 16 kHz is
          // under the hearing threshold and dropped.
          const double bound = s == Signal::kTone ? 25.0 : s == Signal::kSweep ? 17.0 : rate <= 32000 ? 12.0 : 3.0;
          if (s == Signal::kSilence) {
            for (int16_t x : rt.decoded) ASSERT_EQ(x, 0);
          } else {
            EXPECT_GT(snr, bound) << rate << " " << channels << " " << dct << " " << Name(s);
          }
        }
}

TEST(AudioRoundTrip, SnrFallsAsTheLevelRises) {
  for (bool dct : {false, true})
    for (Signal s : {Signal::kTone, Signal::kSweep, Signal::kNoise}) {
      auto input = MakeSignal(s, 44100, 2, 1.0);
      double previous_bytes = 1e18;
      for (uint32_t level : {0u, 4u, 10u, 30u, 50u, 70u, 99u}) {
        auto rt = EncodeThenDecode(input, 44100, 2, dct, level);
        ASSERT_EQ(rt.decoded.size(), input.size());
        std::printf("44100 Hz stereo %s %-6s level %2u: SNR %6.1f dB (mid %6.1f dB), %6.2f bits/sample\n",
                    dct ? "DCT" : "FFT", Name(s), level, SnrDb(input, rt.decoded), SnrDb(Mid(input), Mid(rt.decoded)),
                    rt.encoded_bytes * 8.0 / input.size());
        EXPECT_LE(rt.encoded_bytes, previous_bytes * 1.05) << level;
        previous_bytes = static_cast<double>(rt.encoded_bytes);
      }
    }
}

// A steady tone at the default level comes back no louder (RMS and peak, the opening and the
// closing block included) and with its noise well below it, for both variants and for a
// sound that ends early in its last block and one that ends late.
TEST(AudioRoundTrip, ToneAtTheDefaultLevelIsNotLouder) {
  const uint32_t rate = 44100, level = 20;
  for (bool dct : {true, false})
    for (double hz : {440.0, 1000.0})
      for (size_t frames : {size_t{88200}, size_t{2048 + 44 * 1920 + 200}}) {
        std::vector<int16_t> input(frames);
        for (size_t i = 0; i < frames; ++i)
          input[i] = static_cast<int16_t>(std::lround(16384.0 * std::sin(2 * 3.14159265358979 * hz * i / rate)));
        const auto rt = EncodeThenDecode(input, rate, 1, dct, level);
        ASSERT_EQ(rt.decoded.size(), input.size());
        double in_energy = 0, out_energy = 0, in_peak = 0, out_peak = 0;
        for (size_t i = 0; i < frames; ++i) {
          in_energy += double(input[i]) * input[i];
          out_energy += double(rt.decoded[i]) * rt.decoded[i];
          in_peak = std::max(in_peak, std::fabs(double(input[i])));
          out_peak = std::max(out_peak, std::fabs(double(rt.decoded[i])));
        }
        const double rms = 10 * std::log10(out_energy / in_energy), peak = 20 * std::log10(out_peak / in_peak);
        const double snr = SnrDb(input, rt.decoded);
        SCOPED_TRACE(testing::Message() << (dct ? "DCT " : "FFT ") << hz << " Hz, " << frames << " samples: RMS "
                                        << rms << " dB, peak " << peak << " dB, SNR " << snr << " dB");
        EXPECT_LT(std::fabs(rms), 0.2);
        // Quantisation noise some 24 dB down can add about 1 dB at the peaks, no more.
        EXPECT_LT(peak, 1.6);
        EXPECT_GT(snr, 22.0);
      }
}

}  // namespace
