/*
 * Plain block kernels and the choice between them and the SSE2 ones. EncDspFor fills a table of
 * function pointers from a feature word, and EncGetDsp builds one such table from the processor's
 * features on its first call and returns that same table afterwards.
 */
#include "veld/enc/enc_dsp.h"

#include "platform/cpu.h"

namespace enc_dsp {

uint32_t Sad8x8C(const uint8_t* block, const uint8_t* ref, int32_t pitch) {
  uint32_t sad = 0;
  for (int r = 0; r < 8; ++r, ref += pitch)
    for (int k = 0; k < 8; ++k) {
      const int d = block[r * 8 + k] - ref[k];
      sad += static_cast<uint32_t>(d < 0 ? -d : d);
    }
  return sad;
}

uint32_t Ssd8x8C(const uint8_t* a, const uint8_t* b) {
  uint32_t s = 0;
  for (int k = 0; k < 64; ++k) {
    const int d = a[k] - b[k];
    s += static_cast<uint32_t>(d * d);
  }
  return s;
}

uint32_t Ssd8x8PitchC(const uint8_t* block, const uint8_t* ref, int32_t pitch) {
  uint32_t s = 0;
  for (int r = 0; r < 8; ++r, ref += pitch)
    for (int k = 0; k < 8; ++k) {
      const int d = block[r * 8 + k] - ref[k];
      s += static_cast<uint32_t>(d * d);
    }
  return s;
}

}  // namespace enc_dsp

EncDsp EncDspFor(uint32_t features) {
  EncDsp d{enc_dsp::Sad8x8C, enc_dsp::Ssd8x8C, enc_dsp::Ssd8x8PitchC};
#if defined(__SSE2__)
  // Replaces all three pointers together; a build without SSE2 keeps the plain table whatever the
  // feature word says.
  if (features & VELD_CPU_SSE2) d = {enc_dsp::Sad8x8Sse2, enc_dsp::Ssd8x8Sse2, enc_dsp::Ssd8x8PitchSse2};
#endif
  return d;
}

const EncDsp& EncGetDsp() {
  static const EncDsp dsp = EncDspFor(platform::CpuFeatures());
  return dsp;
}
