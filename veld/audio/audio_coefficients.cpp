#include "veld/audio/audio_coefficients.h"

#include <cmath>
#include <cstring>

namespace veld::audio {

float FloatFieldValue(uint32_t field) {
  const int p = static_cast<int>(field & 31);
  const uint32_t m = (field >> 5) & 0x7FFFFF;
  // Exponents above 23 do not occur in valid streams; they scale like the others, which
  // stays finite (at most 2^31).
  float v = std::ldexp(static_cast<float>(m), p - 23);
  return (field >> 28) & 1 ? -v : v;
}

void ReadBlockCoefficients(BlockBitReader& source, const BlockLayout& layout, float* c) {
  BlockBitReader reader = source;  // a local copy stays in registers
  const uint32_t n = layout.length;
  const uint32_t bands = layout.bands;
  const float* table = QuantiserTable();

  c[0] = FloatFieldValue(reader.Read(29));
  c[1] = FloatFieldValue(reader.Read(29));

  float q[kCriticalCount];
  for (uint32_t b = 0; b < bands; ++b) {
    uint32_t index = reader.Read(8);
    q[b] = table[index > 95 ? 95 : index];
  }

  // Coefficient index at which the next band's quantiser takes over.
  uint32_t band = 0;
  float current = 0.0f;
  uint32_t edge = bands > 0 ? 2 * layout.edges[0] : ~0u;
  auto advance_to = [&](uint32_t i) {
    while (edge <= i) {
      current = q[band++];
      edge = band < bands ? 2 * layout.edges[band] : ~0u;
    }
  };

  uint32_t i = 2;
  while (i < n) {
    reader.Ensure32();
    uint32_t group_end;
    if (reader.ReadBuffered(1))
      group_end = i + 8 * kRunLengths[reader.ReadBuffered(4)];
    else
      group_end = i + 8;
    if (group_end > n) group_end = n;
    const unsigned width = reader.ReadBuffered(4);
    if (width == 0) {
      std::memset(c + i, 0, (group_end - i) * sizeof(float));
      if (group_end > 0) advance_to(group_end - 1);
      i = group_end;
      continue;
    }
    const uint32_t mask = (1u << width) - 1;
    for (; i < group_end; ++i) {
      if (i >= edge) advance_to(i);
      reader.Ensure32();  // width + sign bit fit in 16
      const uint32_t v = reader.ReadBuffered(width) & mask;
      if (v == 0) {
        c[i] = 0.0f;
      } else {
        const float value = static_cast<float>(v) * current;
        c[i] = reader.ReadBuffered(1) ? -value : value;
      }
    }
  }
  source = reader;
}

}  // namespace veld::audio
