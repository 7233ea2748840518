// Row converters and doublers shared by the format handlers.
#pragma once
#include <cstdint>

#include "veld/convert/convert_formats.h"

namespace veld::convert {

// Plain rows: the 16-bit-lane arithmetic, and the table-driven arithmetic, for every RGB and
// palette format (0 to 12).
void LaneRowScalar(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst);
void TableRow(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst);

// Packed YUV (13, 14): two bytes per pixel, the chroma byte U on even and V on odd frame
// columns. The doubled form writes each frame pixel as a whole pair.
void PackedYuvRow(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                  const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst);
void PackedYuvRowDoubled(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u,
                         const uint8_t* v, const uint8_t* a, int32_t x0, int32_t n,
                         int32_t row_parity, uint8_t* dst);

// Planar Yv12: the luma part of a row is a copy (its chroma is written by the frame code).
void Yv12LumaRow(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst);

void Double1(const uint8_t* src, int32_t n, uint8_t* dst);
void Double2(const uint8_t* src, int32_t n, uint8_t* dst);
void Double3(const uint8_t* src, int32_t n, uint8_t* dst);
void Double4(const uint8_t* src, int32_t n, uint8_t* dst);

// SIMD rows (16-bit-lane arithmetic), bit-exact with LaneRowScalar. Null when not built.
struct LaneKernelSet {
  VeldRowFn Rgb32;   // 3 to 6
  VeldRowFn Rgb24;   // 1, 2
  VeldRowFn Rgb16;   // 7 to 12
  VeldRowFn Pal8;    // 0
  VeldRowFn PackedYuv;
  VeldRowPairFn Rgb32Pair;  // 3 to 6, two rows at once (may be null)
};
const LaneKernelSet* Sse2Kernels();
const LaneKernelSet* Avx2Kernels();

inline void StorePixel(uint8_t* p, uint32_t value, int32_t bpp) {
  switch (bpp) {
    case 1: p[0] = uint8_t(value); break;
    case 2: p[0] = uint8_t(value); p[1] = uint8_t(value >> 8); break;
    case 3: p[0] = uint8_t(value); p[1] = uint8_t(value >> 8); p[2] = uint8_t(value >> 16); break;
    default:
      p[0] = uint8_t(value); p[1] = uint8_t(value >> 8);
      p[2] = uint8_t(value >> 16); p[3] = uint8_t(value >> 24);
      break;
  }
}

}  // namespace veld::convert
