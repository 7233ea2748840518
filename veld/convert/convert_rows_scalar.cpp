// Plain row converters: the 16-bit-lane arithmetic (reference of the SIMD rows), the
// table-driven arithmetic, packed and planar YUV, and the horizontal doublers.
#include <cstring>

#include "veld/convert/convert_arith.h"
#include "veld/convert/convert_rows.h"

namespace veld::convert {

namespace {

// Moves the top Bits[A] bits of the alpha sample at frame column x to the alpha position. With 4
// bits at position 12, 0xC7 becomes 0xC and then 0xC000. A format without alpha, or a null plane,
// leaves the field zero.
inline uint32_t AlphaBits(const VeldRowFormat* f, const uint8_t* a, int32_t x) {
  if (!f->Alpha || !a) return 0;
  return uint32_t(a[x] >> (8 - f->Bits[VELD_CH_A])) << f->Pos[VELD_CH_A];
}

}  // namespace

// The planes are indexed by frame column, x0 + i, while dst points at the first pixel written. A
// row can therefore be split into pieces, each with its own x0 and dst, as the SSE2 rows do for
// their ends.
void LaneRowScalar(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const int32_t bpp = f->BytesPerPixel;
  // LanePixel's channels are on a 12-bit scale, so a 5-bit channel is shifted by 7 and 4095
  // becomes 31.
  const int sr = 12 - f->Bits[0], sg = 12 - f->Bits[1], sb = 12 - f->Bits[2];
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = x0 + i;
    // The dither is a 2x2 pattern chosen by row parity and frame column. Using x and not i keeps
    // its phase when a row starts at an odd column or is converted in pieces.
    const int idx = row_parity * 2 + (x & 1);
    const int16_t bias[3] = {f->LaneBias[0][idx], f->LaneBias[1][idx], f->LaneBias[2][idx]};
    int32_t c[3];
    LanePixel(y[x], u[x >> 1], v[x >> 1], bias, c);
    const uint32_t value = (uint32_t(c[0] >> sr) << f->Pos[0]) |
                           (uint32_t(c[1] >> sg) << f->Pos[1]) |
                           (uint32_t(c[2] >> sb) << f->Pos[2]) | AlphaBits(f, a, x);
    StorePixel(dst + i * bpp, value, bpp);
  }
}

namespace {

// One table-driven pixel pair shares its chroma differences.
template <int kBpp>
void TableRowBpp(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  const TableArith& t = Tables();
  // The table arithmetic works on an 8-bit scale, so these shifts count from 8, not from 12 as in
  // LaneRowScalar.
  const int sr = 8 - f->Bits[0], sg = 8 - f->Bits[1], sb = 8 - f->Bits[2];
  const int pr = f->Pos[0], pg = f->Pos[1], pb = f->Pos[2];
  const uint8_t* dr = f->TableDither[0] + row_parity * 2;
  const uint8_t* dg = f->TableDither[1] + row_parity * 2;
  const uint8_t* db = f->TableDither[2] + row_parity * 2;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = x0 + i;
    const int col = x & 1;
    int32_t rgb[3];
    TablePixel(t, y[x], u[x >> 1], v[x >> 1], rgb);
    // The dither is unsigned and can only raise a channel, so only the upper limit is tested
    // below. Without that test, 250 + 7 = 257 shifted by 3 would give 32, which no longer fits 5
    // bits and would spill into a neighbouring field.
    const int32_t r = rgb[0] + dr[col], g = rgb[1] + dg[col], b = rgb[2] + db[col];
    const uint32_t value = (uint32_t((r > 255 ? 255 : r) >> sr) << pr) |
                           (uint32_t((g > 255 ? 255 : g) >> sg) << pg) |
                           (uint32_t((b > 255 ? 255 : b) >> sb) << pb) | AlphaBits(f, a, x);
    StorePixel(dst + i * kBpp, value, kBpp);
  }
}

}  // namespace

void TableRow(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
              const uint8_t* a, int32_t x0, int32_t n, int32_t row_parity, uint8_t* dst) {
  // Turns the run-time pixel size into a template constant, so the size is not decided again for
  // each pixel. Sizes other than 1, 2 and 3 are handled as 4.
  switch (f->BytesPerPixel) {
    case 1: TableRowBpp<1>(f, y, u, v, a, x0, n, row_parity, dst); break;
    case 2: TableRowBpp<2>(f, y, u, v, a, x0, n, row_parity, dst); break;
    case 3: TableRowBpp<3>(f, y, u, v, a, x0, n, row_parity, dst); break;
    default: TableRowBpp<4>(f, y, u, v, a, x0, n, row_parity, dst); break;
  }
}

void PackedYuvRow(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                  const uint8_t*, int32_t x0, int32_t n, int32_t, uint8_t* dst) {
  const int yo = f->Type == Yuy2 ? 0 : 1;  // byte of the luma sample within a pixel
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = x0 + i;
    dst[2 * i + yo] = y[x];
    // Even frame columns carry u and odd ones v, both from sample x >> 1: columns 4 and 5 store
    // u[2] and v[2]. A row starting at an odd column therefore begins with v.
    dst[2 * i + (yo ^ 1)] = (x & 1) ? v[x >> 1] : u[x >> 1];
  }
}

void PackedYuvRowDoubled(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u,
                         const uint8_t* v, const uint8_t*, int32_t x0, int32_t n, int32_t,
                         uint8_t* dst) {
  const int yo = f->Type == Yuy2 ? 0 : 1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = x0 + i;
    // Each source pixel fills a complete 4-byte pair with its own u and v, so column parity plays
    // no part here, and dst needs 4 * n bytes.
    uint8_t* p = dst + 4 * i;
    p[yo] = y[x];
    p[yo ^ 1] = u[x >> 1];
    p[2 + yo] = y[x];
    p[2 + (yo ^ 1)] = v[x >> 1];
  }
}

void Yv12LumaRow(const VeldRowFormat*, const uint8_t* y, const uint8_t*, const uint8_t*,
                 const uint8_t*, int32_t x0, int32_t n, int32_t, uint8_t* dst) {
  // n must not be negative, since the cast to size_t would turn it into a huge length.
  std::memcpy(dst, y + x0, size_t(n));
}

void Double1(const uint8_t* src, int32_t n, uint8_t* dst) {
  // Runs forwards and writes twice as much as it reads, so dst must not be src: the first pixel
  // would overwrite src[1] before it is read. The same holds for the wider doublers.
  for (int32_t i = 0; i < n; ++i) dst[2 * i] = dst[2 * i + 1] = src[i];
}

void Double2(const uint8_t* src, int32_t n, uint8_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    uint16_t p;
    std::memcpy(&p, src + 2 * i, 2);
    // Both halves are equal, so byte order does not matter; memcpy allows unaligned buffers.
    const uint32_t pair = uint32_t(p) | (uint32_t(p) << 16);
    std::memcpy(dst + 4 * i, &pair, 4);
  }
}

void Double3(const uint8_t* src, int32_t n, uint8_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    // Two 3-byte copies keep the writes inside the 6 bytes of this pair; a wider store would run
    // past the end of the row on the last pixel.
    std::memcpy(dst + 6 * i, src + 3 * i, 3);
    std::memcpy(dst + 6 * i + 3, src + 3 * i, 3);
  }
}

void Double4(const uint8_t* src, int32_t n, uint8_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t p;
    std::memcpy(&p, src + 4 * i, 4);
    const uint64_t pair = uint64_t(p) | (uint64_t(p) << 32);
    std::memcpy(dst + 8 * i, &pair, 8);
  }
}

}  // namespace veld::convert
