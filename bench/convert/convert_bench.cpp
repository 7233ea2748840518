// VeldConvertFrame at 1280x720 against libyuv on the same planes. The "ratio" counter is
// libyuv's time divided by ours, measured alternately in the same run (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <time.h>
#include <random>
#include <vector>

#include "platform/cpu.h"
#include "veld/convert/convert_context.h"
#include "veld/convert/veld_convert.h"
#include "veld/format/veld_movie.h"

namespace {

// Converts one random 4:2:0 picture in two kinds of benchmark. Compare times VeldConvertFrame and
// libyuv in turn within one loop and reports both times as counters. BM_Convert calls ConvertRect
// directly instead, because that call lets the kernel set be chosen. Both read the same planes:
// the movie and the convert context point to one shared plane set.
constexpr int32_t kW = 1280, kH = 720;

// set points into the three vectors, and ctx and movie point to set. A copied or moved object
// would still refer to the old one, and resizing a vector would leave a stale pointer, so it is
// used by reference only.
struct Planes {
  Planes() {
    std::mt19937 rng(42);
    luma.resize(size_t(kW) * kH);
    cr.resize(size_t(kW / 2) * (kH / 2));
    cb.resize(cr.size());
    // Gives values from 16 to 235, in the chroma planes as well as in luma.
    for (auto* p : {&luma, &cr, &cb})
      for (auto& b : *p) b = uint8_t(16 + rng() % 220);
    set.SetCount = 1;
    set.LumaWidth = kW;
    set.LumaHeight = kH;
    set.ChromaWidth = kW / 2;
    set.ChromaHeight = kH / 2;
    set.Sets[0][VELD_PLANE_LUMA] = VeldPlane{1, luma.data(), kW};
    set.Sets[0][VELD_PLANE_SLOT2] = VeldPlane{1, cr.data(), kW / 2};
    set.Sets[0][VELD_PLANE_SLOT3] = VeldPlane{1, cb.data(), kW / 2};
    ctx.PlaneSet = &set;
    ctx.FrameWidth = ctx.OutWidth = kW;
    ctx.FrameHeight = ctx.OutHeight = kH;
    movie.PlaneSet = &set;
    movie.FileWidth = kW;
    movie.FileHeight = kH;
    movie.OutWidth = kW;
    movie.OutHeight = kH;
  }
  std::vector<uint8_t> luma, cr, cb;
  VeldPlaneSet set{};
  VeldConvertContext ctx{};
  VeldMovie movie{};
};

// Counts only the CPU time of the calling thread; work done on other threads would not show up
// here.
int64_t ThreadNanos() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Built on first use and then kept, so the benchmarks share the planes and fill them outside their
// timed loops.
Planes& Shared() {
  static Planes p;
  return p;
}

void Ours(Planes& p, uint8_t* dst, int32_t pitch, uint32_t type, VeldKernels k) {
  veld::convert::ConvertRect(&p.ctx, dst, pitch, kH, 0, 0, 0, 0, kW, kH, type | VELD_COPY_WHOLE, k);
}

void OursFrame(Planes& p, uint8_t* dst, int32_t pitch, uint32_t type) {
  VeldConvertFrame(&p.movie, dst, pitch, kH, 0, 0, 0, 0, kW, kH, type | VELD_COPY_WHOLE);
}

// libyuv takes Cb before Cr, while the plane set holds Cr in SLOT2 and Cb in SLOT3. Any type but
// Bgrx32 is converted to RGB565.
void Theirs(Planes& p, uint8_t* dst, int32_t pitch, uint32_t type) {
  if (type == Bgrx32)
    libyuv::I420ToARGB(p.luma.data(), kW, p.cb.data(), kW / 2, p.cr.data(), kW / 2, dst, pitch, kW, kH);
  else
    libyuv::I420ToRGB565(p.luma.data(), kW, p.cb.data(), kW / 2, p.cr.data(), kW / 2, dst, pitch, kW, kH);
}

void Compare(benchmark::State& state, uint32_t type) {
  Planes& p = Shared();
  const int32_t bpp = type == Bgrx32 ? 4 : 2;
  std::vector<uint8_t> a(size_t(kW) * kH * bpp), b(a.size());
  // Thread CPU time: the machine may be busy with other work while this runs.
  int64_t ours = 0, theirs = 0;
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      const int64_t t0 = ThreadNanos();
      OursFrame(p, a.data(), kW * bpp, type);
      const int64_t t1 = ThreadNanos();
      Theirs(p, b.data(), kW * bpp, type);
      ours += t1 - t0;
      theirs += ThreadNanos() - t1;
    } else {
      const int64_t t0 = ThreadNanos();
      Theirs(p, b.data(), kW * bpp, type);
      const int64_t t1 = ThreadNanos();
      OursFrame(p, a.data(), kW * bpp, type);
      theirs += t1 - t0;
      ours += ThreadNanos() - t1;
    }
    // Swapping the order each round shares out evenly any gain from running second on planes
    // already in the cache.
    ours_first = !ours_first;
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  const double n = double(state.iterations());
  state.counters["veld_us"] = double(ours) / n / 1000.0;
  state.counters["libyuv_us"] = double(theirs) / n / 1000.0;
  // With 300 us for libyuv and 200 us for ours the ratio is 1.5. The inner test avoids dividing by
  // zero.
  state.counters["ratio"] = double(theirs) / double(ours ? ours : 1);
}

void BM_ConvertBgrx32VsLibyuv(benchmark::State& state) { Compare(state, Bgrx32); }
void BM_ConvertRgb565VsLibyuv(benchmark::State& state) { Compare(state, Rgb565); }
BENCHMARK(BM_ConvertBgrx32VsLibyuv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertRgb565VsLibyuv)->Unit(benchmark::kMicrosecond);

// Each kernel set on its own, for every format family.
void BM_Convert(benchmark::State& state) {
  Planes& p = Shared();
  const uint32_t type = uint32_t(state.range(0));
  const VeldKernels k = VeldKernels(state.range(1));
  // Room for twice the picture height at the pitch of kW * 4, which is used for every type,
  // narrower ones included.
  std::vector<uint8_t> out(size_t(kW) * kH * 4 * 2);
  for (auto _ : state) {
    Ours(p, out.data(), kW * 4, type, k);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are pixels, so the reported rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
// The SSE2 and AVX2 sets are registered only if the processor reports them, since running them
// elsewhere would fault.
void Args(benchmark::internal::Benchmark* b) {
  const uint32_t f = veld::platform::CpuDetectedFeatures();
  for (int type : {0, 1, 3, 5, 8, 10, 13, 15}) {
    b->Args({type, int(VeldKernels::Table)});
    b->Args({type, int(VeldKernels::LaneScalar)});
    if (f & VELD_CPU_SSE2) b->Args({type, int(VeldKernels::LaneSse2)});
    if (f & VELD_CPU_AVX2) b->Args({type, int(VeldKernels::LaneAvx2)});
  }
}
BENCHMARK(BM_Convert)->Apply(Args)->Unit(benchmark::kMicrosecond);

}  // namespace
