#include "veld/format/stream_buffers.h"

extern "C" void VeldStreamBufferSizes(uint32_t wr, uint32_t* sizes) {
  uint32_t w8 = wr / 8;
  sizes[0] = (w8 + 515) & ~3u;           // block types
  sizes[1] = (wr / 16 + 515) & ~3u;      // sub-block types
  sizes[2] = w8 * 64 + 512;              // colours
  sizes[3] = wr + 512;                   // patterns
  sizes[4] = (w8 + 515) & ~3u;           // x offsets
  sizes[5] = (w8 + 515) & ~3u;           // y offsets
  sizes[6] = (w8 * 2 + 1027) & ~3u;      // intra DC (16-bit values)
  sizes[7] = (w8 * 2 + 1027) & ~3u;      // inter DC (16-bit values)
  sizes[8] = w8 * 48 + 512;              // runs
}
