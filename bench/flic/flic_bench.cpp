// Writing a 640 x 480 animation of 300 frames and reading it back, in frames per second.
// The picture is a gradient with a moving block and a band of changing noise, so the
// writer meets unchanged rows, runs and literals in every frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil_flic.h"

namespace {

// Times the writing and the reading of the same generated animation. WriteAnimation draws each
// frame with Picture and hands it to the writer; the write benchmark repeats that whole pass,
// while the read benchmark runs it once beforehand and then times open, 300 reads and close. Both
// remove their file at the end.
constexpr int kWidth = 640, kHeight = 480, kFrames = 300;

// The process id keeps two runs at the same time from writing to one file.
std::string BenchFile() { return std::string(P_tmpdir) + "/flic_bench_" + std::to_string(::getpid()) + ".flc"; }

void Picture(int f, std::vector<uint8_t>& pic, std::mt19937& rng) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pic[size_t(y) * kWidth + x] = static_cast<uint8_t>((x + y) / 8);
  // The modulus keeps the 64 pixel block inside the picture: at f = 200, bx = 600 % 576 = 24.
  const int bx = (f * 3) % (kWidth - 64), by = (f * 2) % (kHeight - 64);
  for (int y = by; y < by + 64; ++y)
    for (int x = bx; x < bx + 64; ++x) pic[size_t(y) * kWidth + x] = 200;
  for (int y = 400; y < 408; ++y)
    for (int x = 0; x < kWidth; ++x) pic[size_t(y) * kWidth + x] = static_cast<uint8_t>(rng());
}

void WriteAnimation(const std::string& path) {
  std::vector<uint8_t> pic(size_t(kWidth) * kHeight), pal(768);
  // Three equal bytes per entry make a grey ramp from 0 to 255.
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i / 3);
  std::mt19937 rng(5);
  TOVOFlic* w = TOVOFlicCreate(path.c_str(), kWidth, kHeight, 40);
  for (int f = 0; f < kFrames; ++f) {
    Picture(f, pic, rng);
    TOVOFlicPutNext(w, pic.data(), f == 0 ? pal.data() : nullptr);
  }
  TOVOFlicClose(w);
}

void BM_FlicWrite640x480(benchmark::State& state) {
  const std::string path = BenchFile();
  for (auto _ : state) WriteAnimation(path);
  // Each iteration handles 300 frames, so the counter is scaled by the iterations and divided by
  // the time.
  state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_FlicWrite640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlicRead640x480(benchmark::State& state) {
  const std::string path = BenchFile();
  WriteAnimation(path);
  std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    TOVFlic* r = TOVFlicOpen(path.c_str());
    for (int f = 0; f < kFrames; ++f) TOVFlicGetNext(r, frame.data());
    TOVFlicClose(r);
  }
  state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_FlicRead640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
