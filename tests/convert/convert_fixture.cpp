/*
 * Builds decoded frames in memory for the conversion tests. The constructor sizes the planes,
 * points the plane set and the context at them, and derives output size and copy limit from the
 * display mode; the fill methods then only change plane bytes. The context holds raw pointers into
 * the frame's own vectors, so the frame must outlive its use.
 */
#include "tests/convert/convert_fixture.h"

#include "platform/cpu.h"
#include "veld/convert/convert_rows.h"

namespace {
int32_t Align8(int32_t v) { return (v + 7) & ~7; }
}  // namespace

TestFrame::TestFrame(int32_t w, int32_t h, bool alpha, uint32_t mode) : width(w), height(h) {
  set.SetCount = 1;
  set.Current = 0;
  set.LumaWidth = Align8(w);
  set.LumaHeight = Align8(h);
  set.ChromaWidth = Align8((w + 1) / 2);
  set.ChromaHeight = Align8((h + 1) / 2);
  for (int s = 0; s < 4; ++s) {
    // Without alpha the slot keeps its zeroed entry and an empty vector, which the fill methods
    // pass over.
    if (s == VELD_PLANE_ALPHA && !alpha) continue;
    const bool chroma = s == VELD_PLANE_SLOT2 || s == VELD_PLANE_SLOT3;
    const int32_t pw = chroma ? set.ChromaWidth : set.LumaWidth;
    const int32_t ph = chroma ? set.ChromaHeight : set.LumaHeight;
    planes[s].assign(size_t(pw) * ph, 0);
    set.Sets[0][s] = VeldPlane{1, planes[s].data(), pw};
  }
  const int32_t cols = (w + 15) / 16, rows = (h + 15) / 16;
  map.assign(size_t(cols) * rows * 2 + 16, 1);
  ctx.PlaneSet = &set;
  ctx.BlockMap = map.data();
  ctx.BlockColumns = cols;
  ctx.FrameWidth = w;
  ctx.FrameHeight = h;
  const bool wide = mode >= 3 && mode <= 5;
  const bool tall = mode == 1 || mode == 2 || mode == 4 || mode == 5;
  ctx.OutWidth = wide ? 2 * w : w;
  ctx.OutHeight = tall ? 2 * h : h;
  ctx.EffectiveFlags = mode << 28;
  ctx.DecodeCount = 0;
  // A quarter of the cells, rounded down: 64 x 32 has 8 cells and a limit of 2.
  ctx.FullCopyLimit = uint32_t(cols * rows * (tall ? 2 : 1)) / 4;
}

void TestFrame::Fill(uint8_t y, uint8_t u, uint8_t v, uint8_t a) {
  const uint8_t values[4] = {y, v, u, a};  // slot 2 holds V, slot 3 U
  for (int s = 0; s < 4; ++s) std::fill(planes[s].begin(), planes[s].end(), values[s]);
}

// Equal seeds and plane sizes give equal bytes, so frames in different modes can be compared.
void TestFrame::Randomise(uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& p : planes)
    for (auto& b : p) b = uint8_t(rng());
}

std::vector<VeldKernels> LaneKernels() {
  std::vector<VeldKernels> k = {VeldKernels::LaneScalar};
  const uint32_t f = veld::platform::CpuDetectedFeatures();
  // A lane needs both the processor feature and a kernel table in this build.
  if ((f & VELD_CPU_SSE2) && veld::convert::Sse2Kernels()) k.push_back(VeldKernels::LaneSse2);
  if ((f & VELD_CPU_AVX2) && veld::convert::Avx2Kernels()) k.push_back(VeldKernels::LaneAvx2);
  return k;
}
