#include "veld/audio/audio_pcm.h"

#include <cmath>

namespace veld::audio {

void FloatsToPcm(const float* in, float scale, uint32_t count, int16_t* out, uint32_t stride) {
  for (uint32_t i = 0; i < count; ++i) {
    float v = in[i] * scale;
    // Clamping first keeps the conversion defined; rounding a clamped value cannot leave
    // the range, and rounding then clamping gives the same result.
    v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
    out[static_cast<size_t>(i) * stride] = static_cast<int16_t>(std::lrintf(v));
  }
}

void CrossFade(const int16_t* tail, int16_t* s, uint32_t overlap) {
  const int32_t ov = static_cast<int32_t>(overlap);
  for (int32_t k = 0; k < ov; ++k) s[k] = static_cast<int16_t>((tail[k] * (ov - k) + k * s[k]) / ov);
}

}  // namespace veld::audio
