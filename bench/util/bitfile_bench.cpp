// Throughput of the bit layer of TOVFile: fields of mixed widths written and read back
// through a 64 KiB buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "util/tovfile.h"

namespace {

constexpr int kFields = 1 << 20;
constexpr int32_t kBuffer = 64 * 1024;

// The process id keeps two runs at the same time from sharing a file.
std::string TempName(const char* leaf) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + leaf + std::to_string(getpid());
}

// Widths cycle over 1..n bits; values are masked to the width.
std::vector<uint32_t> Widths(uint32_t max_bits) {
  std::vector<uint32_t> w(kFields);
  // Seven shares no factor with 8, 17 or 32, so every width turns up in a scattered order. For 8
  // bits it starts 1, 8, 7, 6.
  for (int i = 0; i < kFields; ++i) w[i] = 1 + uint32_t(i * 7) % max_bits;
  return w;
}

// Used to turn fields into bytes. With widths 1 to 8 the mean is 4.5 bits, so a pass moves 589824
// bytes.
uint64_t TotalBits(const std::vector<uint32_t>& widths) {
  uint64_t bits = 0;
  for (uint32_t w : widths) bits += w;
  return bits;
}

void BM_PutBits(benchmark::State& state) {
  const auto widths = Widths(uint32_t(state.range(0)));
  const std::string name = TempName("bench_putbits");
  for (auto _ : state) {
    // Creating and closing the file are inside the timed loop, so whatever closing still has to
    // write is counted.
    TOVFile* f = TOVFileCreate(kBuffer, name.c_str());
    uint32_t v = 0x9E3779B9u;
    for (uint32_t w : widths) {
      // The full 32-bit value is passed, and the width alone says how much of it is stored.
      TOVFilePutBits(f, v, w);
      v = v * 1664525u + 1013904223u;
    }
    TOVFileClose(f);
  }
  unlink(name.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBits(widths) / 8));
  state.SetItemsProcessed(int64_t(state.iterations()) * kFields);
}

void BM_GetBits(benchmark::State& state) {
  const auto widths = Widths(uint32_t(state.range(0)));
  const std::string name = TempName("bench_getbits");
  TOVFile* w = TOVFileCreate(kBuffer, name.c_str());
  for (uint32_t width : widths) TOVFilePutBits(w, 0x5A5A5A5Au, width);
  TOVFileClose(w);
  for (auto _ : state) {
    TOVFile* f = TOVFileOpen(kBuffer, name.c_str(), TOVFILE_MODE_READ);
    uint32_t sum = 0;
    // The fields carry no widths of their own, so reading has to repeat the sequence used for
    // writing. The sum keeps the reads from being optimised away.
    for (uint32_t width : widths) sum += TOVFileGetBits(f, width);
    benchmark::DoNotOptimize(sum);
    TOVFileClose(f);
  }
  unlink(name.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBits(widths) / 8));
  state.SetItemsProcessed(int64_t(state.iterations()) * kFields);
}

BENCHMARK(BM_PutBits)->Arg(8)->Arg(17)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetBits)->Arg(8)->Arg(17)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
