// A general-purpose resizer on the same sizes and filter family as the scaler benchmark, for
// comparison only (its rounding and edges differ).
#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>

#include <random>
#include <vector>

namespace {

void StbResize(benchmark::State& state) {
  const int sw = int(state.range(0)), sh = int(state.range(1)), dw = int(state.range(2)), dh = int(state.range(3));
  std::vector<unsigned char> in(size_t(sw) * size_t(sh) * 4), out(size_t(dw) * size_t(dh) * 4);
  std::mt19937 rng(1);
  for (unsigned char& b : in) b = static_cast<unsigned char>(rng());
  for (auto _ : state) {
    stbir_resize_uint8_generic(in.data(), sw, sh, 0, out.data(), dw, dh, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                               STBIR_EDGE_REFLECT, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MP/s"] = benchmark::Counter(double(dw) * dh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(StbResize)->Args({1920, 1080, 1280, 720})->Args({640, 480, 1280, 960})->Unit(benchmark::kMillisecond);

}  // namespace
