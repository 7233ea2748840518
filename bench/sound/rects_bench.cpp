// Dirty rectangles of a 1280x720 frame with scattered changed blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "veld/timing/timing.h"

namespace {

void ChangedRects(benchmark::State& state) {
  VeldMovie m;
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  m.FileWidth = m.OutWidth = 1280;
  m.FileHeight = m.OutHeight = 720;
  // Blocks are 16x16 pixels: 80 columns by 45 rows make 3600.
  m.BlockColumns = 80;
  m.Blocks = 80 * 45;
  std::vector<uint8_t> map(m.Blocks + 16, 0);
  uint32_t x = 12345;
  for (int i = 0; i < state.range(0); ++i) {
    x = x * 1664525u + 1013904223u;
    // The same block can be drawn twice, so the argument is an upper limit on changed blocks.
    map[(x >> 8) % m.Blocks] = 1;
  }
  m.BlockMap = map.data();
  for (auto _ : state) {
    // Reset before each call so that every iteration starts from the same state.
    m.DirtyRectCount = -1;
    benchmark::DoNotOptimize(VeldChangedRects(0, &m));
  }
}
BENCHMARK(ChangedRects)->Arg(4)->Arg(64)->Arg(1000);

}  // namespace
