// The graphics output at 1920 x 1080: frames a second for each kind (uncompressed and
// Motion-JPEG AVI, PNG, JPEG and BMP pictures), 32-bit frames of a gradient with a moving
// block and a band of noise, so that no coder meets only flat areas.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil.h"

namespace {

// Measures how fast whole output files are written in five formats. Frame draws the test pictures,
// and Write prepares four of them before timing starts, then creates, fills and closes one file
// per iteration. The BM_ functions differ only in the extension and flags they pass.
constexpr int kWidth = 1920, kHeight = 1080;

std::vector<uint8_t> Frame(int k) {
  std::vector<uint8_t> f(size_t(kWidth) * kHeight * 4);
  std::mt19937 rng{uint32_t(k)};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &f[(size_t(y) * kWidth + x) * 4];
      // The gradients stay within a byte for the frames used: at x = 1919 and k = 3 this is 239 +
      // 3 = 242. The fourth byte stays 0.
      p[0] = uint8_t(x / 8 + k);
      p[1] = uint8_t(y / 5);
      p[2] = uint8_t((x + y) / 12);
      if (y >= 500 && y < 540) p[1] = uint8_t(rng());
      // The block moves 16 pixels a frame, covering x = 48 to 347 when k = 3. The remainder keeps
      // its right edge below 1800, inside the picture.
      if (x >= k * 16 % 1500 && x < k * 16 % 1500 + 300 && y < 300) p[0] = p[1] = p[2] = 220;
    }
  return f;
}

void Write(benchmark::State& state, const char* ext, uint32_t flags) {
  const std::string dir = std::string(P_tmpdir) + "/ogfile_bench_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 4; ++k) frames.push_back(Frame(k));
  const int count = 8;
  for (auto _ : state) {
    OGFile* f = OGFileCreate(nullptr, (dir + "/out." + ext).c_str(), count, 30, 1, kWidth, kHeight, kWidth, nullptr,
                             OGFILE_NO_QUESTION | flags, 0);
    // Eight frames are written from four pictures in the order 0, 1, 2, 3, 0 and so on.
    for (int k = 0; k < count; ++k) OGFilePut(f, frames[size_t(k) % frames.size()].data(), nullptr);
    benchmark::DoNotOptimize(OGFileClose(f));
  }
  // The rate uses wall-clock time because of UseRealTime, so waiting for the disk counts as well.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}

void BM_AviDib(benchmark::State& s) { Write(s, "avi", OGFILE_CODEC_DIB); }
void BM_AviMotionJpeg(benchmark::State& s) { Write(s, "avi", OGFILE_CODEC_MJPEG | OGFILE_QUALITY(90)); }
void BM_Png(benchmark::State& s) { Write(s, "png", 0); }
void BM_Jpeg(benchmark::State& s) { Write(s, "jpg", OGFILE_QUALITY(90)); }
void BM_Bmp(benchmark::State& s) { Write(s, "bmp", 0); }

BENCHMARK(BM_AviDib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviMotionJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bmp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
