// SFileGet converting ten seconds of 44.1 kHz stereo 16-bit sound: to 22.05 kHz mono 8-bit
// and to 48 kHz stereo 16-bit. The counter "x_real_time" is seconds of sound per second.
#include <benchmark/benchmark.h>
#include "include/tovutil.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Measures sound conversion by reading a generated WAV file to its end through SFileGet.
// SourceFile builds the file on its first call and afterwards returns the stored path. Each pass
// of Convert opens it with the requested rate, sample size and channel count, drains it in
// 4096-byte pieces and closes it, so opening and closing are timed too.
constexpr int kSeconds = 10;

const std::string& SourceFile() {
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/sfile_bench_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    ::close(fd);
    // The mkstemp pattern has to end in its X characters, so the extension is added by a rename.
    path = std::string(tmpl) + ".wav";
    std::rename(tmpl, path.c_str());
    const uint32_t frames = 44100 * kSeconds, data = frames * 4;
    std::vector<uint8_t> b;
    // Appends the low n bytes, lowest first, as WAV requires: put(0x12345, 2) adds 45 23.
    auto put = [&b](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 36 + 1764000 = 1764036.
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    uint32_t x = 12345;
    for (uint32_t i = 0; i < frames * 2; ++i) {
      // A fixed seed gives the same samples in every run. The upper half is used because the low
      // bits of such a generator repeat quickly.
      x = x * 1103515245u + 12345u;
      put(x >> 16, 2);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  return path;
}

void Convert(benchmark::State& state) {
  const int32_t rate = int32_t(state.range(0)), bits = int32_t(state.range(1)), channels = int32_t(state.range(2));
  std::vector<uint8_t> piece(4096);
  for (auto _ : state) {
    SFile* f = SFileOpen(SourceFile().c_str(), rate, bits, channels, 0, 0, 0, 0, 0, 0, nullptr);
    while (SFileGet(f, piece.data(), int32_t(piece.size())) > 0) {
    }
    SFileClose(f);
  }
  state.counters["x_real_time"] =
      benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Convert)->Args({22050, 8, 1})->Args({48000, 16, 2})->Args({44100, 16, 2})->Unit(benchmark::kMillisecond);

}  // namespace
