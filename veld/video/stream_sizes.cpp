/*
 * Derives the nine value-stream buffer sizes, and the width of each stream's count field, from the
 * picture or plane width.
 */
#include "veld/video/video_decoder.h"

namespace veld::video {

void StreamBufferSizes(int32_t out_width, uint32_t sizes[VELD_STREAM_COUNT]) {
  uint32_t wr = (static_cast<uint32_t>(out_width > 0 ? out_width : 0) + 15u) & ~15u;
  uint32_t small = (wr / 8 + 515) & ~3u;
  sizes[0] = small;
  sizes[1] = (wr / 16 + 515) & ~3u;
  sizes[2] = wr / 8 * 64 + 512;
  sizes[3] = wr + 512;
  sizes[4] = small;
  sizes[5] = small;
  // Two bytes per value: width 640 gives 80 + 512 = 592 values, so 1184 bytes.
  sizes[6] = (wr / 8 * 2 + 1027) & ~3u;
  sizes[7] = sizes[6];
  sizes[8] = wr / 8 * 48 + 512;
}

static int BitLength(uint32_t x) {
  int n = 0;
  while (x) {
    ++n;
    x >>= 1;
  }
  // Capped at 15 bits: stream 2 at width 4040 gives 505 x 64 + 511 = 32831, which would take 16.
  return n > 15 ? 15 : n;
}

int CountFieldWidth(int index, int32_t w) {
  uint32_t b = static_cast<uint32_t>(w > 0 ? w : 0) / 8;
  switch (index) {
    case 1: return BitLength(static_cast<uint32_t>(w > 0 ? w : 0) / 16 + 511);
    case 2: return BitLength(b * 64 + 511);
    case 3: return BitLength(b * 8 + 511);
    case 8: return BitLength(b * 48 + 511);
    default: return BitLength(b + 511);
  }
}

}  // namespace veld::video
