/*
 * Fills a kernel table in layers, plain functions first and AVX2 last, so that each later
 * initialiser overwrites the entries it sets; DspGet does this once per process, in a thread-safe
 * C++ static.
 */
#include "platform/cpu.h"
#include "veld/dsp/dsp.h"

namespace veld::dsp {

void DspInit(DspFunctions* dsp, uint32_t features) {
  DspInitItx(dsp);
  DspInitSad(dsp);
  DspInitPut(dsp);
#if defined(__x86_64__) || defined(__i386__)
  if (features & VELD_CPU_SSE2) {
    DspInitItxSse2(dsp);
    DspInitSadSse2(dsp);
    DspInitPutSse2(dsp);
  }
  if (features & VELD_CPU_AVX2) DspInitItxAvx2(dsp);
#else
  (void)features;
#endif
}

const DspFunctions& DspGet() {
  static const DspFunctions dsp = [] {
    DspFunctions d{};
    DspInit(&d, veld::platform::CpuFeatures());
    return d;
  }();
  return dsp;
}

}  // namespace veld::dsp
