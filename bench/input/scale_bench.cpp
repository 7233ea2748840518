// The frame scaler (cubic filter, rows then columns) and a whole fetch through the public
// call, at a video-sized shrink and a 2x enlargement. Counters give megapixels of output
// per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "input/gfile_pipeline.h"

namespace {

template <bool kPlain>
void ScaleWith(benchmark::State& state) {
  const int32_t sw = int32_t(state.range(0)), sh = int32_t(state.range(1));
  const int32_t dw = int32_t(state.range(2)), dh = int32_t(state.range(3));
  input::Frame32 in, out;
  in.Resize(sw, sh);
  std::mt19937 rng(1);
  for (uint32_t& p : in.pixels) p = uint32_t(rng()) & 0x00FFFFFFu;
  input::ScaleTaps rt, ct;
  for (auto _ : state) {
    if (kPlain)
      input::ScaleFramePlain(in, &out, dw, dh, input::ScaleFilter::kCubic, &rt, &ct);
    else
      input::ScaleFrame(in, &out, dw, dh, input::ScaleFilter::kCubic, &rt, &ct);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["MP/s"] = benchmark::Counter(double(dw) * dh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
// The scaler as used (AVX2 passes where the processor has them) and its plain passes.
void Scale(benchmark::State& state) { ScaleWith<false>(state); }
void ScalePlain(benchmark::State& state) { ScaleWith<true>(state); }
BENCHMARK(Scale)->Args({1920, 1080, 1280, 720})->Args({640, 480, 1280, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(ScalePlain)->Args({1920, 1080, 1280, 720})->Args({640, 480, 1280, 960})->Unit(benchmark::kMillisecond);

// A one-frame raw file of the source size, fetched again and again after a reset.
void WholeGet(benchmark::State& state) {
  const uint32_t sw = uint32_t(state.range(0)), sh = uint32_t(state.range(1));
  const std::string path = "/tmp/tov_scale_bench_" + std::to_string(sw) + ".raw";
  {
    std::ofstream f(path, std::ios::binary);
    const uint32_t head[5] = {0x42574152u, 1, sw, sh, 4000};
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    const uint32_t tag0 = 0, tag1 = 1;
    f.write(reinterpret_cast<const char*>(&tag0), 4);
    for (int e = 0; e < 768; ++e) f.put(char(e * 7));
    f.write(reinterpret_cast<const char*>(&tag1), 4);
    std::mt19937 rng(2);
    for (uint64_t i = 0; i < uint64_t(sw) * sh; ++i) f.put(char(rng()));
  }
  GFile* g = GFileOpen(path.c_str(), 0, 0, 0, 0, 0, int32_t(state.range(2)), int32_t(state.range(3)), 0, 0, 0, 0, 0,
                       0, 0, 0, 256, 0, 0, 0, nullptr, nullptr, nullptr);
  if (!g) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    GFileReset(g);
    GFileGet(g, 0, 0, 0, 100, 1.0f, 0);
    benchmark::DoNotOptimize(g->frame_buffer);
  }
  state.counters["MP/s"] = benchmark::Counter(double(state.range(2)) * double(state.range(3)) * 1e-6,
                                             benchmark::Counter::kIsIterationInvariantRate);
  GFileClose(g);
  std::remove(path.c_str());
}
BENCHMARK(WholeGet)->Args({1920, 1080, 1280, 720})->Args({640, 480, 1280, 960})->Unit(benchmark::kMillisecond);

}  // namespace
