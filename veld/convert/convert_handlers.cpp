// The ordered list of format handlers: SIMD versions first (16-bit-lane arithmetic), then the
// plain versions (table-driven arithmetic). The first handler that accepts installs the rows.
#include "platform/cpu.h"
#include "veld/convert/convert_formats.h"
#include "veld/convert/convert_rows.h"

namespace veld::convert {

namespace {

struct Layout {
  uint8_t pos[4], bits[4];
};

// Channel positions and widths (r, g, b, a) of formats 0 to 12.
constexpr Layout kLayouts[13] = {
    {{0, 3, 6, 0}, {3, 3, 2, 0}},        // Palette8
    {{16, 8, 0, 0}, {8, 8, 8, 0}},       // Bgr24
    {{0, 8, 16, 0}, {8, 8, 8, 0}},       // Rgb24
    {{16, 8, 0, 24}, {8, 8, 8, 8}},      // Bgrx32
    {{0, 8, 16, 24}, {8, 8, 8, 8}},      // Rgbx32
    {{16, 8, 0, 24}, {8, 8, 8, 8}},      // Bgra32
    {{0, 8, 16, 24}, {8, 8, 8, 8}},      // Rgba32
    {{8, 4, 0, 12}, {4, 4, 4, 4}},       // Argb4444
    {{10, 5, 0, 15}, {5, 5, 5, 1}},      // Argb1555
    {{10, 5, 0, 0}, {5, 5, 5, 0}},       // Rgb555
    {{11, 5, 0, 0}, {5, 6, 5, 0}},       // Rgb565
    {{10, 5, 0, 0}, {6, 5, 5, 0}},       // Rgb655
    {{10, 4, 0, 0}, {6, 6, 4, 0}},       // Rgb664
};

// Red, green, blue starting points for LaneBias, before dither. The lane rows later subtract
// 28672, so 25040 acts as an offset of -3632.
constexpr int32_t kBiases[3] = {25040, 30887, 24205};

// Clears the whole format first, so a handler must set Row, RowPair and RowDoubled after this
// call. Whatever it leaves null tells the rectangle code that no such converter exists.
void FillCommon(uint32_t type, VeldRowFormat* f) {
  *f = VeldRowFormat{};
  f->Type = type;
  f->BytesPerPixel = BytesPerPixel(type);
  switch (f->BytesPerPixel) {
    case 2: f->Double = Double2; break;
    case 3: f->Double = Double3; break;
    case 4: f->Double = Double4; break;
    default: f->Double = Double1; break;
  }
}

// RGB and palette layout with the dither of 16-bit and palettised formats: for a channel that
// drops n bits, 0 and 1/2 of 2^n levels on even rows (even, odd column), 1/4 and 3/4 on odd.
void FillRgb(uint32_t type, int alpha, VeldRowFormat* f) {
  FillCommon(type, f);
  const Layout& l = kLayouts[type];
  for (int c = 0; c < 4; ++c) {
    f->Pos[c] = l.pos[c];
    f->Bits[c] = l.bits[c];
  }
  f->Alpha = alpha;
  // Only formats that drop bits of a channel are dithered. The test relies on the numeric order of
  // the types, with the 16-bit formats following the 24 and 32-bit ones.
  const bool dithered = type == Palette8 || type >= Argb4444;
  for (int c = 0; c < 3; ++c) {
    const int n = 8 - l.bits[c];
    // The index i is row parity times 2 plus column parity, which is how the row converters look
    // the values up.
    for (int i = 0; i < 4; ++i) {
      int32_t lane = 0, table = 0;
      if (dithered && n > 0) {
        static constexpr int kQuarters[4] = {0, 2, 1, 3};  // of 2^n levels, times 1/4
        // Lane values carry 12 bits per channel, four more than the table values, hence n + 4.
        // Green of Rgb565 keeps 6 bits, so n is 2: the table dither is 0, 2, 1, 3 and the lane
        // dither 0, 32, 16, 48.
        lane = (kQuarters[i] << (n + 4)) / 4;
        table = (kQuarters[i] << n) / 4;
      }
      // The sum must fit int16_t. The largest is green of Palette8, with n of 5: 30887 + 384 =
      // 31271.
      f->LaneBias[c][i] = int16_t(kBiases[c] + lane);
      f->TableDither[c][i] = uint8_t(table);
    }
  }
}

typedef int (*Handler)(uint32_t type, int has_alpha, VeldKernels k, VeldRowFormat* f);

// Returns null for Table and for a lane kernel whose set is not built; callers must test the
// result.
const LaneKernelSet* KernelSet(VeldKernels k) {
  if (k == VeldKernels::LaneAvx2) return Avx2Kernels();
  if (k == VeldKernels::LaneSse2) return Sse2Kernels();
  return nullptr;
}

// Falls back when the set is missing or lacks this one converter. The RGB handlers pass
// LaneRowScalar, which gives the same pixels as the SIMD rows, so a fallback changes speed and not
// output.
VeldRowFn Pick(VeldKernels k, VeldRowFn LaneKernelSet::*member, VeldRowFn fallback) {
  const LaneKernelSet* s = KernelSet(k);
  return (s && s->*member) ? s->*member : fallback;
}

bool Simd(VeldKernels k) { return k != VeldKernels::Table; }

int Simd32Alpha(uint32_t t, int has_alpha, VeldKernels k, VeldRowFormat* f) {
  // Without an alpha plane this declines, and Simd24And32 then takes the same type with Alpha at
  // 0.
  if (!Simd(k) || !has_alpha || (t != Bgra32 && t != Rgba32)) return 0;
  FillRgb(t, 1, f);
  f->Row = Pick(k, &LaneKernelSet::Rgb32, LaneRowScalar);
  // With no kernel set RowPair stays null, and ConvertRows converts row by row.
  if (const LaneKernelSet* s = KernelSet(k)) f->RowPair = s->Rgb32Pair;
  return 1;
}

int Simd24And32(uint32_t t, int, VeldKernels k, VeldRowFormat* f) {
  if (!Simd(k) || t < Bgr24 || t > Rgba32) return 0;
  FillRgb(t, 0, f);
  f->Row = t <= Rgb24 ? Pick(k, &LaneKernelSet::Rgb24, LaneRowScalar)
                      : Pick(k, &LaneKernelSet::Rgb32, LaneRowScalar);
  const LaneKernelSet* s = KernelSet(k);
  // The two-row converter writes 4 bytes per pixel, so the 24-bit formats must not get it.
  if (s && t >= Bgrx32) f->RowPair = s->Rgb32Pair;
  return 1;
}

int Simd16Alpha(uint32_t t, int has_alpha, VeldKernels k, VeldRowFormat* f) {
  if (!Simd(k) || !has_alpha || (t != Argb4444 && t != Argb1555)) return 0;
  FillRgb(t, 1, f);
  f->Row = Pick(k, &LaneKernelSet::Rgb16, LaneRowScalar);
  return 1;
}

int Simd16(uint32_t t, int, VeldKernels k, VeldRowFormat* f) {
  // Argb4444 and Argb1555 arrive here when the movie has no alpha plane, and their alpha bits are
  // left at 0.
  if (!Simd(k) || t < Argb4444 || t > Rgb664) return 0;
  FillRgb(t, 0, f);
  f->Row = Pick(k, &LaneKernelSet::Rgb16, LaneRowScalar);
  return 1;
}

int SimdPackedYuv(uint32_t t, int, VeldKernels k, VeldRowFormat* f) {
  if (!Simd(k) || (t != Yuy2 && t != Uyvy)) return 0;
  FillCommon(t, f);
  f->Row = Pick(k, &LaneKernelSet::PackedYuv, PackedYuvRow);
  // Needed because doubling finished pixels would repeat a chroma byte: U, U, V, V instead of the
  // alternating U, V that the format requires.
  f->RowDoubled = PackedYuvRowDoubled;
  return 1;
}

int SimdPalette(uint32_t t, int, VeldKernels k, VeldRowFormat* f) {
  if (!Simd(k) || t != Palette8) return 0;
  FillRgb(t, 0, f);
  f->Row = Pick(k, &LaneKernelSet::Pal8, LaneRowScalar);
  return 1;
}

// The plain handlers ignore the kernel choice. They get the RGB, palette and packed types only
// under Table, since otherwise the SIMD handlers before them have already accepted.
int Plain32Alpha(uint32_t t, int has_alpha, VeldKernels, VeldRowFormat* f) {
  if (!has_alpha || (t != Bgra32 && t != Rgba32)) return 0;
  FillRgb(t, 1, f);
  f->Row = TableRow;
  return 1;
}

int Plain24And32(uint32_t t, int, VeldKernels, VeldRowFormat* f) {
  if (t < Bgr24 || t > Rgba32) return 0;
  FillRgb(t, 0, f);
  f->Row = TableRow;
  return 1;
}

int Plain16Alpha(uint32_t t, int has_alpha, VeldKernels, VeldRowFormat* f) {
  if (!has_alpha || (t != Argb4444 && t != Argb1555)) return 0;
  FillRgb(t, 1, f);
  f->Row = TableRow;
  return 1;
}

int Plain16(uint32_t t, int, VeldKernels, VeldRowFormat* f) {
  if (t < Argb4444 || t > Rgb664) return 0;
  FillRgb(t, 0, f);
  f->Row = TableRow;
  return 1;
}

int PlainPackedYuv(uint32_t t, int, VeldKernels, VeldRowFormat* f) {
  if (t != Yuy2 && t != Uyvy) return 0;
  FillCommon(t, f);
  f->Row = PackedYuvRow;
  f->RowDoubled = PackedYuvRowDoubled;
  return 1;
}

// Has no SIMD counterpart, so it serves Yv12 for every kernel choice. Row covers luma only;
// Yv12Chroma fills the other two planes.
int PlainYv12(uint32_t t, int, VeldKernels, VeldRowFormat* f) {
  if (t != Yv12) return 0;
  FillCommon(t, f);
  f->Row = Yv12LumaRow;
  return 1;
}

int PlainPalette(uint32_t t, int, VeldKernels, VeldRowFormat* f) {
  if (t != Palette8) return 0;
  FillRgb(t, 0, f);
  f->Row = TableRow;
  return 1;
}

// Order matters: each alpha handler must precede the general one that accepts the same types, or
// alpha would be dropped, and the SIMD group must precede the plain one, which would accept under
// any kernel.
constexpr Handler kHandlers[] = {
    Simd32Alpha,  Simd24And32,  Simd16Alpha,  Simd16, SimdPackedYuv,  SimdPalette,
    Plain32Alpha, Plain24And32, Plain16Alpha, Plain16, PlainPackedYuv, PlainYv12, PlainPalette,
};

}  // namespace

VeldKernels KernelsForFeatures(uint32_t features) {
#if defined(__x86_64__) || defined(__i386__)
  // Both tests are needed: the processor must report the feature and the kernel set must have been
  // built.
  if ((features & VELD_CPU_AVX2) && Avx2Kernels()) return VeldKernels::LaneAvx2;
  if ((features & VELD_CPU_SSE2) && Sse2Kernels()) return VeldKernels::LaneSse2;
#endif
  (void)features;
  return VeldKernels::Table;
}

int32_t BytesPerPixel(uint32_t type) {
  static constexpr int32_t kBytes[16] = {1, 3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1};
  // The mask keeps the index inside the 16 entries for any type value.
  return kBytes[type & 15];
}

// The handlers test the type before they write, so out is untouched when this returns 0.
int SelectRowFormat(uint32_t flags, int has_alpha, VeldKernels kernels, VeldRowFormat* out) {
  const uint32_t type = flags & VELD_COPY_FORMAT;
  for (Handler h : kHandlers)
    if (h(type, has_alpha, kernels, out)) return 1;
  return 0;
}

}  // namespace veld::convert
