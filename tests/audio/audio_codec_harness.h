// Test helpers: encode a whole sound block by block and decode it again in step.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "output/audio_encoder.h"
#include "veld/audio/audio_decoder.h"

namespace audio_test {

// An empty result with zero counts means a codec could not be created. Otherwise `encoded_bytes`
// sums the sizes the encoder returned and `blocks` counts its calls.
struct RoundTrip {
  std::vector<int16_t> decoded;
  size_t encoded_bytes = 0;
  size_t blocks = 0;
};

// Feeds `input` (interleaved) through the encoder, each block straight into the decoder, and
// keeps as many decoded bytes as each block stands for.
inline RoundTrip EncodeThenDecode(const std::vector<int16_t>& input, uint32_t rate, uint32_t channels, bool dct,
                                  uint32_t level) {
  RoundTrip out;
  VeldAudioEncoder* e = CreateAudioEncoder(rate, channels, dct);
  VeldAudioDecoder* d = CreateAudioDecoder(rate, channels, dct);
  if (!e || !d) return out;
  const size_t total = input.size() * 2;
  size_t fed = 0;
  while (out.decoded.size() * 2 < total) {
    // From the second block on, the first OverlapBytes of the window are left alone and new input
    // goes in behind them. With 8192-byte blocks and a 512-byte overlap, the first turn takes 8192
    // bytes and later ones 7680.
    const uint32_t start = e->FirstBlock ? 0 : e->OverlapBytes;
    const size_t room = e->BlockBytes - start;
    // This reaches 0 before the loop ends: a first block may take 8192 bytes but stand for only
    // 7680, so one more block is needed to bring out the tail.
    const size_t take = std::min(room, total - fed);
    std::memcpy(reinterpret_cast<uint8_t*>(e->Window) + start, reinterpret_cast<const uint8_t*>(input.data()) + fed,
                take);
    fed += take;
    const uint8_t* bytes = nullptr;
    uint32_t decoded_bytes = 0;
    const uint32_t size = EncodeAudioBlock(e, level, static_cast<uint32_t>(take), &bytes, &decoded_bytes);
    out.encoded_bytes += size;
    ++out.blocks;
    uint32_t deliver = 0;
    const uint8_t* next = nullptr;
    const int16_t* pcm = DecodeAudioBlock(d, bytes, bytes + size, &deliver, &next);
    if (next != bytes + size) break;  // the decoder must use exactly the encoded bytes
    // The encoder's count stops at the real input length, so the smaller of the two cuts the
    // padding off the last block.
    const uint32_t keep = std::min(deliver, decoded_bytes);
    out.decoded.insert(out.decoded.end(), pcm, pcm + keep / 2);
    // Without progress the loop condition would never turn false.
    if (decoded_bytes == 0) break;
  }
  FreeAudioEncoder(e);
  FreeAudioDecoder(d);
  return out;
}

// Only the common length is compared, so a caller must check the sizes itself. Equal signals give
// 200 instead of a division by zero.
inline double SnrDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    signal += double(a[i]) * a[i];
    const double e = double(a[i]) - b[i];
    noise += e * e;
  }
  if (noise == 0) return 200.0;
  return 10.0 * std::log10(signal / noise);
}

enum class Signal { kTone, kSweep, kNoise, kSilence };

inline std::vector<int16_t> MakeSignal(Signal kind, uint32_t rate, uint32_t channels, double seconds) {
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> v(frames * channels);
  // The fixed seed gives the same noise on every run.
  std::mt19937 rng(rate + channels);
  std::uniform_real_distribution<double> noise(-8000.0, 8000.0);
  const double pi = 3.14159265358979323846;
  // Keeps the sweep below half the sample rate: 16000 Hz gives 6400, under the limit of 8000.
  const double top = std::min(8000.0, rate / 2.5);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    for (uint32_t c = 0; c < channels; ++c) {
      double x = 0;
      switch (kind) {
        case Signal::kTone: x = 10000.0 * std::sin(2 * pi * (c ? 660.0 : 440.0) * t); break;
        case Signal::kSweep: x = 8000.0 * std::sin(phase + c * 0.5); break;
        case Signal::kNoise: x = noise(rng); break;
        case Signal::kSilence: x = 0; break;
      }
      v[i * channels + c] = static_cast<int16_t>(std::lround(x));
    }
    // Adding up the phase frame by frame lets the frequency glide from 100 Hz to `top` without
    // jumps. It moves once per frame, after all channels have used it.
    phase += 2 * pi * (100.0 + (top - 100.0) * t / seconds) / rate;
  }
  return v;
}

}  // namespace audio_test
