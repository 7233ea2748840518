// 8-bit output: one photograph-like 640x480 frame reduced to 236 colours (histogram and box
// splitting with the static colours reserved), and a 300-frame 640x480 movie delivered as
// 8-bit frames with a new palette every 30 frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "input/palette_reduce.h"
#include "player/assets/movie_maker.h"

namespace {

// Smooth sky-like gradients, a few soft shapes and sensor-like noise, shifted by `pan`.
uint32_t PhotoPixel(int32_t x, int32_t y, int32_t pan, std::mt19937& rng) {
  const double fx = (x + pan) / 640.0, fy = y / 480.0;
  double r = 60 + 120 * fy + 40 * std::sin(fx * 7.0 + fy * 3.0);
  double g = 90 + 80 * (1 - fy) + 35 * std::sin(fx * 5.0 - fy * 4.0);
  double b = 150 + 70 * std::cos(fx * 3.0) - 60 * fy;
  const double d = std::hypot(fx - 0.6, fy - 0.55);
  if (d < 0.2) r += 80 * (0.2 - d) / 0.2, g -= 30 * (0.2 - d) / 0.2;
  std::normal_distribution<double> noise(0, 4);
  auto clamp = [](double v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return clamp(r + noise(rng)) << 16 | clamp(g + noise(rng)) << 8 | clamp(b + noise(rng));
}

void Reduce236(benchmark::State& state) {
  std::vector<uint32_t> histogram(input::kHistogramCells, 0);
  std::mt19937 rng(5);
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) ++histogram[input::CellOfPixel(PhotoPixel(x, y, 0, rng))];
  std::vector<uint32_t> work;
  int32_t colours = 0;
  for (auto _ : state) {
    work = histogram;
    uint8_t palette[256][3] = {};
    input::PutStaticColours(palette);
    colours = input::ReduceColours(work.data(), palette, 0, 256, 10, 10, nullptr, nullptr);
    benchmark::DoNotOptimize(palette);
  }
  state.counters["colours"] = colours;
}
BENCHMARK(Reduce236)->Unit(benchmark::kMillisecond);

// The movie, made once per run.
const std::string& Movie() {
  static const std::string path = [] {
    const std::string p = "/tmp/tov_palette_bench.vel";
    veldplay::MovieRecipe recipe;
    recipe.width = 640;
    recipe.height = 480;
    recipe.frames = 300;
    recipe.quality = 80;
    recipe.draw = [](int32_t index) {
      veldplay::Picture pic(640, 480);
      std::mt19937 rng{static_cast<uint32_t>(index)};
      for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) pic.At(x, y) = PhotoPixel(x, y, index * 2, rng);
      return pic;
    };
    const std::vector<uint8_t> movie = veldplay::MakeMovie(recipe);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), long(movie.size()));
    return p;
  }();
  return path;
}

// Open flags 0 (32-bit frames, for comparison) or 2 (8-bit, method 1), palette interval 30,
// static colours kept.
void Clip300Interval30(benchmark::State& state) {
  GFile* g = GFileOpen(Movie().c_str(), uint32_t(state.range(0)), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 256, 0,
                       0, 0, nullptr, nullptr, nullptr);
  if (!g) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    GFileReset(g);
    for (int32_t k = 0; k < 300; ++k) GFileGet(g, 0, 0, 0, 100, 1.0f, 0);
    benchmark::DoNotOptimize(g->frame_buffer);
  }
  state.counters["fps"] = benchmark::Counter(300, benchmark::Counter::kIsIterationInvariantRate);
  GFileClose(g);
}
BENCHMARK(Clip300Interval30)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
