// Destination pixel formats, copy flags and the row-format record the converters install.
#pragma once
#include <cstdint>

// Destination formats: the low four bits of the copy flags.
typedef uint32_t VeldDestFormat;
inline constexpr VeldDestFormat Palette8 = 0;  // fixed 3-3-2 palette index: red bits 0-2, green 3-5, blue 6-7
inline constexpr VeldDestFormat Bgr24 = 1;  // bytes B, G, R
inline constexpr VeldDestFormat Rgb24 = 2;  // bytes R, G, B
inline constexpr VeldDestFormat Bgrx32 = 3;  // 0x00RRGGBB
inline constexpr VeldDestFormat Rgbx32 = 4;  // 0x00BBGGRR
inline constexpr VeldDestFormat Bgra32 = 5;  // 0xAARRGGBB
inline constexpr VeldDestFormat Rgba32 = 6;  // 0xAABBGGRR
inline constexpr VeldDestFormat Argb4444 = 7;
inline constexpr VeldDestFormat Argb1555 = 8;
inline constexpr VeldDestFormat Rgb555 = 9;
inline constexpr VeldDestFormat Rgb565 = 10;
inline constexpr VeldDestFormat Rgb655 = 11;
inline constexpr VeldDestFormat Rgb664 = 12;
inline constexpr VeldDestFormat Yuy2 = 13;  // Y0 U Y1 V
inline constexpr VeldDestFormat Uyvy = 14;  // U Y0 V Y1
inline constexpr VeldDestFormat Yv12 = 15;  // luma plane, then V plane, then U plane (half pitch, half rows)
inline constexpr VeldDestFormat VELD_DEST_FORMAT_COUNT = 16;

// Copy flags (bits not listed here belong to the frame cycle and pass through).
enum : uint32_t {
  VELD_COPY_FORMAT = 0x0000000Fu,
  VELD_COPY_SHOW_ALPHA = 0x00000800u,
  VELD_COPY_SWAPUV = 0x00010000u,     // same bit as VELD_REV_SWAPUV
  VELD_COPY_GRAYSCALE = 0x00020000u,  // same bit as VELD_OPEN_LUMA_ONLY
  VELD_COPY_DRAW_LATE = 0x00080000u,
  VELD_COPY_NO_PREFILL = 0x00200000u,
  VELD_COPY_DISPLAY = 0x70000000u,
  VELD_COPY_WHOLE = 0x80000000u,
};

struct VeldRowFormat;

// Converts n frame pixels of one row, starting at frame column x0, into dst. y and a point
// at the start of the luma and alpha rows (a may be null), u and v at the start of the
// chroma rows; pixel x uses y[x], u[x / 2], v[x / 2]. row_parity is the frame row's parity.
typedef void (*VeldRowFn)(const VeldRowFormat* f, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, const uint8_t* a, int32_t x0, int32_t n,
                          int32_t row_parity, uint8_t* dst);

// Converts the same columns of two frame rows that share one chroma row (an even row and the
// odd row after it) into dst0 and dst1.
typedef void (*VeldRowPairFn)(const VeldRowFormat* f, const uint8_t* y0, const uint8_t* y1,
                              const uint8_t* u, const uint8_t* v, const uint8_t* a0,
                              const uint8_t* a1, int32_t x0, int32_t n, uint8_t* dst0,
                              uint8_t* dst1);

// Writes every one of n pixels of src twice side by side into dst.
typedef void (*VeldDoubleFn)(const uint8_t* src, int32_t n, uint8_t* dst);

enum { VELD_CH_R = 0, VELD_CH_G = 1, VELD_CH_B = 2, VELD_CH_A = 3 };

// What a format handler installs: the row functions and the channel layout of one format.
struct VeldRowFormat {
  uint32_t Type;          // destination format
  int32_t BytesPerPixel;  // 1 for Yv12 (per luma sample)
  VeldRowFn Row;
  VeldRowFn RowDoubled;   // when set, converts straight into a doubled row (packed YUV)
  VeldRowPairFn RowPair;  // optional: two rows sharing their chroma work
  VeldDoubleFn Double;
  int32_t Alpha;          // 1 when alpha samples are placed (formats 5 to 8 with an alpha plane)
  uint8_t Pos[4];         // lowest bit of each channel in the pixel value (r, g, b, a)
  uint8_t Bits[4];        // width of each channel
  // Bias of the 16-bit-lane arithmetic plus the dither, per channel, by
  // (frame row parity * 2 + frame column parity).
  int16_t LaneBias[3][4];
  // Dither of the table-driven arithmetic in 8-bit levels, same indexing.
  uint8_t TableDither[3][4];
};

// Which arithmetic and kernel set the handlers install.
enum class VeldKernels : int {
  Table = 0,       // plain integer path with lookup tables
  LaneScalar = 1,  // 16-bit-lane arithmetic, plain C++ (the reference of the SIMD kernels)
  LaneSse2 = 2,
  LaneAvx2 = 3,
};

namespace veld::convert {

// The kernels the processor features in use allow (AVX2, else SSE2, else the table path).
VeldKernels KernelsForFeatures(uint32_t features);

// Bytes per pixel of a destination format (1 for Palette8 and Yv12).
int32_t BytesPerPixel(uint32_t type);

// Runs the ordered list of format handlers; returns 0 when none accepts.
int SelectRowFormat(uint32_t flags, int has_alpha, VeldKernels kernels, VeldRowFormat* out);

}  // namespace veld::convert
