// Conversion of transform output to 16-bit PCM and the cross-fade between blocks.
#pragma once
#include <cstdint>

namespace veld::audio {

// out[i * stride] = in[i] x scale rounded to nearest (halves to even), limited to 16 bits.
void FloatsToPcm(const float* in, float scale, uint32_t count, int16_t* out, uint32_t stride);

// s[k] = (tail[k] (overlap - k) + k s[k]) / overlap for k < overlap, truncating.
void CrossFade(const int16_t* tail, int16_t* s, uint32_t overlap);

}  // namespace veld::audio
