// Reading throughput of the movie reader against plain read() of the same bytes, and the
// accuracy of the simulated device speed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"
#include "veld/format/movie_writer.h"
#include "veld/format/veld_movie.h"

namespace {

// Compares two ways of reading one movie and checks how closely a simulated read speed is kept.
// MoviePath writes the movie once per process and all benchmarks share it. ReadBufferedVsRead adds
// up the times of PlainRead and BufferedRead separately and derives its counters from those sums,
// since the benchmark's own time column covers both. Settings made by the VeldPreset calls come
// before the VeldOpen they are meant for.
constexpr uint32_t kFrames = 640;
constexpr uint32_t kFrameBytes = 100000;  // 64 MB of frame data

const std::string& MoviePath() {
  static std::string path = [] {
    const std::string p = (testsupport::TempRoot() / ("bench_io_" + std::to_string(::getpid()) + ".veld")).string();
    veld::MovieSpec spec;
    spec.RateNum = 25;
    veld::MovieWriter w(spec);
    std::vector<uint8_t> frame(kFrameBytes);
    for (uint32_t i = 0; i < kFrames; ++i) {
      // Changes one byte in every 4096, with values that depend on the frame number, so frames
      // differ without the cost of filling each one.
      for (uint32_t j = 0; j < kFrameBytes; j += 4096) frame[j] = static_cast<uint8_t>(i + j);
      w.AddFrame(frame);
    }
    w.WriteFile(p);
    std::atexit([] { std::remove(MoviePath().c_str()); });
    return p;
  }();
  return path;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Plain read() of the frame data in frame-sized pieces.
double PlainRead(const std::string& path, uint32_t first_frame, std::vector<uint8_t>* buf) {
  auto t0 = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  ::lseek(fd, first_frame, SEEK_SET);
  for (uint32_t i = 0; i < kFrames; ++i) {
    size_t done = 0;
    // read() may return fewer bytes than asked, so the frame is collected piece by piece. End of
    // file or an error ends the loop.
    while (done < kFrameBytes) {
      ssize_t n = ::read(fd, buf->data() + done, kFrameBytes - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(buf->data());
  }
  ::close(fd);
  return Seconds(t0);
}

// Every frame through the movie's reader. Without background reading the caller tops the
// ring up between frames, as the frame cycle does.
double BufferedRead(const std::string& path, bool background) {
  auto t0 = std::chrono::steady_clock::now();
  VeldPresetReadBuffer(1 << 20);
  uint32_t flags = VELD_OPEN_BUFFER_SIZE | (background ? 0u : uint32_t{VELD_OPEN_NO_BG_READ});
  VeldMovie* m = VeldOpen(path.c_str(), flags);
  if (!m) return 0;
  VeldReader* r = &m->Reader;
  for (uint32_t n = 2; n <= kFrames; ++n) {
    VeldLoadFrameData(m, static_cast<int32_t>(n));
    benchmark::DoNotOptimize(m->FrameData);
    // The refill stops at three quarters of TargetFill, or earlier when FillStep returns 0 or
    // less. With a target of 1000000 bytes it goes on while fewer than 750000 are held.
    if (!background)
      while (r->Fill < r->TargetFill * 3 / 4 && r->FillStep(r) > 0) {
      }
  }
  VeldClose(m);
  return Seconds(t0);
}

void ReadBufferedVsRead(benchmark::State& state, bool background) {
  const std::string& path = MoviePath();
  std::vector<uint8_t> buf(kFrameBytes);
  // Offset at which the plain read starts: 44 + 641 * 4 = 2608.
  uint32_t first = 44 + (kFrames + 1) * 4;
  PlainRead(path, first, &buf);  // warm the page cache
  double plain = 0, buffered = 0;
  // Both readers run in every iteration, so their sums cover the same number of passes over the
  // same data.
  for (auto _ : state) {
    plain += PlainRead(path, first, &buf);
    buffered += BufferedRead(path, background);
  }
  // One iteration moves 640 * 100000 = 64000000 bytes through each reader; dividing by 1e6 below
  // gives decimal megabytes.
  double bytes = double{kFrames} * kFrameBytes * static_cast<double>(state.iterations());
  state.counters["buffered_MBps"] = bytes / buffered / 1e6;
  state.counters["read_MBps"] = bytes / plain / 1e6;
  state.counters["ratio"] = plain / buffered;  // > 1: the reader is faster than read()
}

void BM_ReadBufferedForeground(benchmark::State& state) { ReadBufferedVsRead(state, false); }
void BM_ReadBufferedBackground(benchmark::State& state) { ReadBufferedVsRead(state, true); }
BENCHMARK(BM_ReadBufferedForeground)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadBufferedBackground)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Reads 16 chunks at a simulated 4 MiB/s (expected 250 ms) and reports the error.
void BM_SimulatedSpeedAccuracy(benchmark::State& state) {
  const std::string& path = MoviePath();
  const uint32_t speed = static_cast<uint32_t>(state.range(0));
  double worst = 0, total = 0;
  for (auto _ : state) {
    VeldPresetReadBuffer(16 * 65536);
    VeldPresetReadSpeed(static_cast<int32_t>(speed));
    VeldMovie* m = VeldOpen(path.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_READ_SPEED | VELD_OPEN_NO_BG_READ |
                                              VELD_OPEN_NO_PREFILL);
    VeldReader* r = &m->Reader;
    // The clock starts after VeldOpen, so only the FillStep calls are measured.
    auto t0 = std::chrono::steady_clock::now();
    int chunks = 0;
    while (r->FillStep(r) > 0) ++chunks;
    double took = Seconds(t0);
    // Each successful step is counted as 65536 bytes. Sixteen steps are 1048576 bytes, which
    // should take 0.25 s at 4 MiB/s and 1 s at 1 MiB/s.
    double expected = chunks * 65536.0 / speed;
    double err = (took - expected) / expected * 100;
    // The worst error is kept as a magnitude while the total keeps its sign. Errors of +2 and -2
    // percent give a mean of 0 and a worst of 2.
    if (err < 0 ? -err > worst : err > worst) worst = err < 0 ? -err : err;
    total += err;
    VeldClose(m);
  }
  state.counters["mean_error_pct"] = total / static_cast<double>(state.iterations());
  state.counters["worst_error_pct"] = worst;
}
BENCHMARK(BM_SimulatedSpeedAccuracy)->Arg(4 << 20)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace
