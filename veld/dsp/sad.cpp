// Plain block differences for the encoder's decisions.
#include "veld/dsp/dsp.h"

namespace veld::dsp {

namespace {

uint32_t Sad8x8C(const uint8_t* block, const uint8_t* ref, int32_t pitch) {
  uint32_t sad = 0;
  // The block is packed at eight bytes a row, so only ref steps by the pitch.
  for (int r = 0; r < 8; ++r, ref += pitch)
    for (int k = 0; k < 8; ++k) {
      // Both bytes widen to int, so the difference keeps its sign, from -255 to 255.
      const int d = block[r * 8 + k] - ref[k];
      sad += static_cast<uint32_t>(d < 0 ? -d : d);
    }
  return sad;
}

// Both blocks are packed, so one index covers all 64 samples.
uint32_t Ssd8x8C(const uint8_t* a, const uint8_t* b) {
  uint32_t s = 0;
  for (int k = 0; k < 64; ++k) {
    const int d = a[k] - b[k];
    // The total is at most 64 x 65025 = 4161600, far below the 32-bit limit.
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

}  // namespace

void DspInitSad(DspFunctions* dsp) {
  dsp->sad8x8 = Sad8x8C;
  dsp->ssd8x8 = Ssd8x8C;
  dsp->ssd8x8_pitch = Ssd8x8PitchC;
}

}  // namespace veld::dsp
