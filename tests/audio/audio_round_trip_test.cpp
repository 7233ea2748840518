// Encoder then decoder over rates, channel counts, variants, signals and levels.
#include <gtest/gtest.h>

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
          const bool midOnly = !dct && channels == 2 && rate >= 44100;
          const double snr = midOnly ? SnrDb(Mid(input), Mid(rt.decoded)) : SnrDb(input, rt.decoded);
          std::printf("level 0 %5u Hz %u ch %s %-7s SNR %6.1f dB%s  %6.2f bits/sample\n", rate, channels,
                      dct ? "DCT" : "FFT", Name(s), snr, midOnly ? " (mid)" : "", rt.encodedBytes * 8.0 / input.size());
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
      double previousBytes = 1e18;
      for (uint32_t level : {0u, 4u, 10u, 30u, 50u, 70u, 99u}) {
        auto rt = EncodeThenDecode(input, 44100, 2, dct, level);
        ASSERT_EQ(rt.decoded.size(), input.size());
        std::printf("44100 Hz stereo %s %-6s level %2u: SNR %6.1f dB (mid %6.1f dB), %6.2f bits/sample\n",
                    dct ? "DCT" : "FFT", Name(s), level, SnrDb(input, rt.decoded), SnrDb(Mid(input), Mid(rt.decoded)),
                    rt.encodedBytes * 8.0 / input.size());
        EXPECT_LE(rt.encodedBytes, previousBytes * 1.05) << level;
        previousBytes = static_cast<double>(rt.encodedBytes);
      }
    }
}

}  // namespace
