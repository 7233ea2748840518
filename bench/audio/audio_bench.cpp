// Decode and encode speed for 44100 Hz stereo; the "x_realtime" counter is seconds of
// sound handled per second of processing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "output/audio_encoder.h"
#include "veld/audio/audio_decoder.h"

namespace {

const uint32_t kRate = 44100;

// The fixed seed makes every run measure the same signal. Noise stays within -2048 to 2048 and the
// tone within 9000 either way, so the left channel peaks near 11048 and the casts to int16_t
// cannot overflow.
std::vector<int16_t> Music(size_t frames) {
  std::vector<int16_t> v(frames * 2);
  uint32_t seed = 1;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    seed = seed * 1664525u + 1013904223u;
    const double noise = (static_cast<int32_t>(seed >> 16) - 32768) / 16.0;
    const double tone = 6000 * std::sin(2 * 3.14159265 * 220 * t) + 3000 * std::sin(2 * 3.14159265 * 1375 * t);
    v[2 * i] = static_cast<int16_t>(tone + noise);
    v[2 * i + 1] = static_cast<int16_t>(0.7 * tone - noise);
  }
  return v;
}

struct Encoded {
  std::vector<std::vector<uint8_t>> blocks;
  size_t frames = 0;
};

// Feeds the input through the encoder window block by block. Sizes here count bytes, so one stereo
// frame is four. An empty input gives no blocks.
Encoded EncodeAll(const std::vector<int16_t>& input, bool dct, uint32_t level) {
  Encoded out;
  VeldAudioEncoder* e = CreateAudioEncoder(kRate, 2, dct);
  size_t fed = 0;
  const size_t total = input.size() * 2;
  while (fed < total) {
    // From the second block on, new sound goes in after the first OverlapBytes bytes of the
    // window, which leaves less room for it. The last block may be shorter still, and take tells
    // the encoder how many new bytes there are.
    const uint32_t start = e->FirstBlock ? 0 : e->OverlapBytes;
    const size_t take = std::min<size_t>(e->BlockBytes - start, total - fed);
    std::memcpy(reinterpret_cast<uint8_t*>(e->Window) + start, reinterpret_cast<const uint8_t*>(input.data()) + fed,
                take);
    fed += take;
    const uint8_t* bytes;
    uint32_t decoded;
    const uint32_t size = EncodeAudioBlock(e, level, static_cast<uint32_t>(take), &bytes, &decoded);
    out.blocks.emplace_back(bytes, bytes + size);
  }
  out.frames = input.size() / 2;
  FreeAudioEncoder(e);
  return out;
}

void BM_Decode(benchmark::State& state) {
  const bool dct = state.range(0) != 0;
  const auto input = Music(kRate * 2);
  const Encoded enc = EncodeAll(input, dct, 30);
  // One decoder serves all passes, so creating it is not timed and its state carries over from the
  // last block into the first.
  VeldAudioDecoder* d = CreateAudioDecoder(kRate, 2, dct);
  for (auto _ : state) {
    for (const auto& b : enc.blocks) {
      uint32_t deliver;
      const uint8_t* next;
      benchmark::DoNotOptimize(DecodeAudioBlock(d, b.data(), b.data() + b.size(), &deliver, &next));
    }
  }
  FreeAudioDecoder(d);
  const double seconds = double(enc.frames) / kRate;
  state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Encode(benchmark::State& state) {
  const bool dct = state.range(0) != 0;
  const auto input = Music(kRate * 2);
  // Each iteration also pays for creating and freeing the encoder and for copying the blocks out.
  for (auto _ : state) benchmark::DoNotOptimize(EncodeAll(input, dct, 30));
  const double seconds = double(input.size() / 2) / kRate;
  state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->ArgName("dct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->ArgName("dct")->Unit(benchmark::kMillisecond);
