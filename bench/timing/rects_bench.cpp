// Dirty rectangles of a 1280x720 frame with scattered changed blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "veld/timing/changed_rects.h"

namespace {

// Times ComputeDirtyRects on a fixed 80 x 45 block map, marked by a seeded generator before the
// loop starts.
void ChangedRects(benchmark::State& state) {
  const int32_t columns = 80, rows = 45;
  std::vector<uint8_t> map(size_t(columns) * rows + 16, 0);
  uint32_t x = 12345;
  for (int i = 0; i < state.range(0); ++i) {
    x = x * 1664525u + 1013904223u;
    // Repeated positions mark the same block, so the argument is an upper limit on the marked
    // blocks, not their exact number.
    map[(x >> 8) % (uint32_t(columns) * rows)] = 1;
  }
  const veld::timing::BlockMapView view{map.data(), columns, rows, 1280, 720};
  int32_t rects[veld::timing::kMostDirtyRects][4];
  for (auto _ : state) benchmark::DoNotOptimize(veld::timing::ComputeDirtyRects(view, false, 0, 1280, 720, rects));
}
BENCHMARK(ChangedRects)->Arg(4)->Arg(64)->Arg(1000);

}  // namespace
