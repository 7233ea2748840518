// Whole-rectangle and changed-area conversion of the current planes into a pixel buffer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cpu.h"
#include "veld/convert/convert_context.h"
#include "veld/convert/convert_rows.h"

namespace veld::convert {

namespace {

// Everything the row functions need, resolved once by ConvertRect. It owns nothing: u, v and temp
// may point into vectors local to ConvertRect, so a Job must not outlive that call.
struct Job {
  VeldRowFormat fmt;
  // Sources.
  const uint8_t* luma;
  int32_t luma_pitch;
  const uint8_t* alpha;  // null without alpha
  int32_t alpha_pitch;
  const uint8_t* u;
  const uint8_t* v;
  int32_t chroma_pitch;  // 0 for the grey row
  // Rectangle in frame coordinates and its place in the destination.
  int32_t fx, fy;
  int32_t dx, dy;
  // Display mode.
  int32_t hscale, vscale;
  // With vscale 2 and row_twice unset, every second destination row keeps its old content.
  bool row_twice, even_rows_only;
  // Destination.
  uint8_t* dst;
  int32_t abs_pitch, height;
  bool bottom_up;
  uint8_t* yv12_v;  // chroma planes of a Yv12 destination
  uint8_t* yv12_u;
  uint8_t* temp;
};

// Address of destination row k, or null when it lies outside the buffer.
uint8_t* DestRow(const Job& j, int64_t k) {
  // dst is the lowest address in both directions. Bottom-up with height 480 puts row 0 at memory
  // row 479.
  const int64_t m = j.bottom_up ? int64_t(j.height) - 1 - k : k;
  if (m < 0 || m >= j.height) return nullptr;
  return j.dst + m * j.abs_pitch;
}

void Yv12Chroma(const Job& j, int64_t k, int32_t r, int32_t c0, int32_t c1, int64_t dcol) {
  // One chroma row serves two destination rows, so only even ones write it. Callers pass only rows
  // that DestRow accepted, so k is not negative here.
  if (k & 1) return;
  const int64_t crow = k / 2;
  // With an odd height the last luma row has no chroma row of its own, as the planes hold height /
  // 2 rows.
  if (crow >= j.height / 2) return;
  const int64_t cpitch = j.abs_pitch / 2;
  uint8_t* vd = j.yv12_v + crow * cpitch + dcol / 2;
  uint8_t* ud = j.yv12_u + crow * cpitch + dcol / 2;
  const uint8_t* vs = j.v + int64_t(r / 2) * j.chroma_pitch;
  const uint8_t* us = j.u + int64_t(r / 2) * j.chroma_pitch;
  // At double width a frame pixel covers two luma columns and so exactly one chroma sample; each
  // source sample is therefore written for both of its frame pixels.
  if (j.hscale == 2) {
    for (int32_t c = c0; c < c1; ++c) {
      *vd++ = vs[c >> 1];
      *ud++ = us[c >> 1];
    }
  } else {
    // Counts the samples touched by [c0, c1). Columns 3 to 7 give first 1 and last 3, so 3
    // samples.
    const int32_t first = c0 >> 1, count = ((c1 - 1) >> 1) - first + 1;
    std::memcpy(vd, vs + first, size_t(count));
    std::memcpy(ud, us + first, size_t(count));
  }
}

// Converts frame row r, columns [c0, c1), into its destination row(s).
void ConvertPiece(const Job& j, int32_t r, int32_t c0, int32_t c1) {
  if (j.even_rows_only && (r & 1)) return;
  // Computed in 64 bits because dy may place rows far outside the buffer; DestRow then rejects
  // them.
  const int64_t k = int64_t(j.dy) + int64_t(r - j.fy) * j.vscale;
  uint8_t* first = DestRow(j, k);
  uint8_t* second = j.row_twice ? DestRow(j, k + 1) : nullptr;
  // At the buffer's edge only one row of a doubled pair may be visible. With dy of -1 the first
  // frame row has k = -1, so its converted pixels go to row 0 through second.
  uint8_t* target = first ? first : second;
  const int32_t n = c1 - c0;
  const int64_t dcol = int64_t(j.dx) + int64_t(c0 - j.fx) * j.hscale;
  const int32_t bpp = j.fmt.BytesPerPixel;
  const size_t row_bytes = size_t(n) * size_t(j.hscale) * size_t(bpp);
  if (target) {
    const uint8_t* y = j.luma + int64_t(r) * j.luma_pitch;
    const uint8_t* a = j.alpha ? j.alpha + int64_t(r) * j.alpha_pitch : nullptr;
    const uint8_t* u = j.u + int64_t(r / 2) * j.chroma_pitch;
    const uint8_t* v = j.v + int64_t(r / 2) * j.chroma_pitch;
    uint8_t* out = target + dcol * bpp;
    if (j.hscale == 1) {
      // Source pointers start at column 0 and c0 is passed along, since the converters need the
      // frame column for chroma position and dither parity; out already points at the first pixel
      // to write.
      j.fmt.Row(&j.fmt, y, u, v, a, c0, n, r & 1, out);
    } else if (j.fmt.RowDoubled) {
      j.fmt.RowDoubled(&j.fmt, y, u, v, a, c0, n, r & 1, out);
    } else {
      // Formats without a doubled converter are converted at single width into temp, then widened.
      j.fmt.Row(&j.fmt, y, u, v, a, c0, n, r & 1, j.temp);
      j.fmt.Double(j.temp, n, out);
    }
    // Copies only this piece's bytes, so unchanged pixels beside it in the second row are kept.
    if (first && second) std::memcpy(second + dcol * bpp, out, row_bytes);
  }
  if (j.fmt.Type == Yv12) {
    // k and k + 1 differ in parity, so of a doubled pair only the even row writes chroma.
    if (first) Yv12Chroma(j, k, r, c0, c1, dcol);
    if (second) Yv12Chroma(j, k + 1, r, c0, c1, dcol);
  }
}

// Converts frame rows [r0, r1), columns [c0, c1). In mode 0, an even row and the next share
// their chroma work when the format has a two-row converter.
void ConvertRows(const Job& j, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
  // RowPair writes two adjacent destination rows at single width, so any scaling or row skipping
  // rules it out.
  const bool pairs = j.fmt.RowPair && j.hscale == 1 && j.vscale == 1 && !j.even_rows_only;
  for (int32_t r = r0; r < r1;) {
    // A pair must start on an even row, because rows r and r + 1 share chroma row r / 2 only then.
    // Rows 5 to 8 run as 5 alone, 6 with 7, then 8 alone.
    if (pairs && !(r & 1) && r + 1 < r1) {
      const int64_t k = int64_t(j.dy) + (r - j.fy);
      uint8_t* d0 = DestRow(j, k);
      uint8_t* d1 = DestRow(j, k + 1);
      // If either row is clipped, ConvertPiece handles r alone and the loop reaches r + 1 as a
      // single odd row.
      if (d0 && d1) {
        const int32_t bpp = j.fmt.BytesPerPixel;
        const int64_t dcol = int64_t(j.dx) + (c0 - j.fx);
        const uint8_t* a0 = j.alpha ? j.alpha + int64_t(r) * j.alpha_pitch : nullptr;
        const uint8_t* a1 = j.alpha ? a0 + j.alpha_pitch : nullptr;
        j.fmt.RowPair(&j.fmt, j.luma + int64_t(r) * j.luma_pitch,
                      j.luma + int64_t(r + 1) * j.luma_pitch, j.u + int64_t(r / 2) * j.chroma_pitch,
                      j.v + int64_t(r / 2) * j.chroma_pitch, a0, a1, c0, c1 - c0, d0 + dcol * bpp,
                      d1 + dcol * bpp);
        r += 2;
        continue;
      }
    }
    ConvertPiece(j, r, c0, c1);
    ++r;
  }
}

// min_pitch is the number of samples that a row must hold for the caller's reads to stay within
// it.
bool PlaneUsable(const VeldPlane& p, int32_t min_pitch) {
  return p.Present && p.Data && p.Pitch >= min_pitch;
}

}  // namespace

// Maps a rectangle from output units to frame pixels as x, y, width, height. Returns false when
// nothing is left to convert.
bool FrameRect(const VeldConvertContext* ctx, int32_t rx, int32_t ry, int32_t rw, int32_t rh,
               int32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  const int32_t fw = ctx->FrameWidth, fh = ctx->FrameHeight;
  if (fw <= 0 || fh <= 0 || ctx->OutWidth <= 0 || ctx->OutHeight <= 0) return false;
  auto scale = [](int32_t value, int32_t num, int32_t den) {
    // The product is formed in 64 bits before the division, which truncates. With a frame of 320
    // shown at 640, position 101 becomes 50 and a width of 1 becomes 0, which makes the rectangle
    // empty.
    return int64_t(value) * num / den;
  };
  const int64_t x = std::clamp<int64_t>(scale(rx, fw, ctx->OutWidth), 0, fw);
  const int64_t y = std::clamp<int64_t>(scale(ry, fh, ctx->OutHeight), 0, fh);
  // Limited by the clamped x, so x + w never passes the frame width.
  const int64_t w = std::clamp<int64_t>(scale(rw, fw, ctx->OutWidth), 0, fw - x);
  const int64_t h = std::clamp<int64_t>(scale(rh, fh, ctx->OutHeight), 0, fh - y);
  out[0] = int32_t(x);
  out[1] = int32_t(y);
  out[2] = int32_t(w);
  out[3] = int32_t(h);
  return w > 0 && h > 0;
}

uint32_t CombineFlags(const VeldConvertContext* ctx, uint32_t flags) {
  // The movie's bits are merged in, so a caller can add to them but not turn them off.
  flags |= ctx->EffectiveFlags & (VELD_COPY_DISPLAY | VELD_COPY_SWAPUV | VELD_COPY_GRAYSCALE);
  const VeldPlaneSet* ps = ctx->PlaneSet;
  const bool has_alpha = ps && ps->Current >= 0 && ps->Current < ps->SetCount &&
                        PlaneUsable(ps->Sets[ps->Current][VELD_PLANE_ALPHA], 1);
  if (!has_alpha) flags &= ~VELD_COPY_SHOW_ALPHA;
  return flags;
}

int32_t ConvertRect(const VeldConvertContext* ctx, uint8_t* dst, int32_t pitch,
                    int32_t dst_height, int32_t dx, int32_t dy, int32_t rx, int32_t ry,
                    int32_t rw, int32_t rh, uint32_t flags, VeldKernels kernels) {
  if (!ctx || !dst || !ctx->PlaneSet) return 0;
  const VeldPlaneSet* ps = ctx->PlaneSet;
  const int32_t fw = ctx->FrameWidth, fh = ctx->FrameHeight;
  if (fw <= 0 || fh <= 0 || ctx->OutWidth <= 0 || ctx->OutHeight <= 0) return 0;
  // Must come before Sets is indexed, as Current selects the plane set.
  if (ps->Current < 0 || ps->Current >= ps->SetCount || ps->Current > 1) return 0;
  const VeldPlane* planes = ps->Sets[ps->Current];
  if (!PlaneUsable(planes[VELD_PLANE_LUMA], fw) || ps->LumaHeight < fh) return 0;

  int32_t rect[4];
  // Rows are clipped by DestRow but columns are not, so a negative dx is refused and the caller
  // must leave room in pitch for dx plus the scaled width.
  if (!FrameRect(ctx, rx, ry, rw, rh, rect) || dx < 0) return 0;
  const int64_t x = rect[0], y = rect[1], w = rect[2], h = rect[3];

  // Repeated for callers that come here directly; combining a second time changes nothing.
  flags = CombineFlags(ctx, flags);
  // Stricter than the test in CombineFlags: the alpha rows must span the full frame width, or
  // conversion goes on without alpha.
  const bool has_alpha = PlaneUsable(planes[VELD_PLANE_ALPHA], fw) && ps->LumaHeight >= fh;
  Job j{};
  if (!SelectRowFormat(flags, has_alpha ? 1 : 0, kernels, &j.fmt)) return 0;
  if (j.fmt.Type == Yv12 && pitch < 0) return 0;  // planar output is top-down only

  const bool show_alpha = (flags & VELD_COPY_SHOW_ALPHA) && has_alpha;
  // Showing alpha swaps the two planes: alpha is drawn as brightness and luma is passed as the
  // alpha channel.
  const VeldPlane& luma_plane = planes[show_alpha ? VELD_PLANE_ALPHA : VELD_PLANE_LUMA];
  j.luma = luma_plane.Data;
  j.luma_pitch = luma_plane.Pitch;
  if (has_alpha) {
    const VeldPlane& a = planes[show_alpha ? VELD_PLANE_LUMA : VELD_PLANE_ALPHA];
    j.alpha = a.Data;
    j.alpha_pitch = a.Pitch;
  }
  // Rounded up so an odd last column has its chroma sample: width 321 needs 161.
  const int32_t cw = (fw + 1) / 2;
  const VeldPlane& slot2 = planes[VELD_PLANE_SLOT2];
  const VeldPlane& slot3 = planes[VELD_PLANE_SLOT3];
  std::vector<uint8_t> grey;
  const bool chroma_ok = PlaneUsable(slot2, cw) && PlaneUsable(slot3, cw) &&
                        ps->ChromaHeight >= (fh + 1) / 2;
  if ((flags & VELD_COPY_GRAYSCALE) || !chroma_ok) {
    // 128 is neutral chroma. One row is enough, because a pitch of 0 makes every frame row read it
    // again.
    grey.assign(size_t(cw) + 16, 128);
    j.u = j.v = grey.data();
    j.chroma_pitch = 0;
  } else {
    const bool swap = flags & VELD_COPY_SWAPUV;
    j.v = (swap ? slot3 : slot2).Data;
    j.u = (swap ? slot2 : slot3).Data;
    j.chroma_pitch = slot2.Pitch;
    // Job has a single chroma pitch for both planes, so differing pitches cannot be represented.
    if (slot3.Pitch != slot2.Pitch) return 0;
  }

  // Modes 1 and 4 repeat rows, 2 and 5 space them out, 3 to 5 double the width, and 6 converts
  // even rows only. Other values convert at single size.
  const uint32_t mode = (flags & VELD_COPY_DISPLAY) >> 28;
  j.hscale = (mode >= 3 && mode <= 5) ? 2 : 1;
  j.vscale = (mode == 1 || mode == 2 || mode == 4 || mode == 5) ? 2 : 1;
  j.row_twice = mode == 1 || mode == 4;
  j.even_rows_only = mode == 6;
  j.fx = int32_t(x);
  j.fy = int32_t(y);
  j.dx = dx;
  j.dy = dy;
  j.dst = dst;
  j.bottom_up = pitch < 0;
  j.abs_pitch = pitch < 0 ? -pitch : pitch;
  j.height = dst_height;
  if (j.fmt.Type == Yv12) {
    // The V plane follows the luma rows directly, then U. Pitch 320 and height 240 put V at offset
    // 76800 and U at 96000.
    j.yv12_v = dst + int64_t(j.abs_pitch) * dst_height;
    j.yv12_u = j.yv12_v + int64_t(j.abs_pitch / 2) * (dst_height / 2);
  }
  std::vector<uint8_t> temp;
  if (j.hscale == 2) {
    // Room for a full row at up to 4 bytes per pixel, with spare bytes for the alignment below.
    temp.resize(size_t(fw) * 4 + 64);
    uintptr_t p = reinterpret_cast<uintptr_t>(temp.data());
    // Moves up to the next multiple of 32: an address with remainder 8 advances by 24, an aligned
    // one by 0.
    j.temp = temp.data() + ((32 - (p & 31)) & 31);
  }

  const int32_t x0 = j.fx, x1 = int32_t(x + w), y0 = j.fy, y1 = int32_t(y + h);
  // Converting only changed cells relies on dst still holding the earlier picture and on a map at
  // least as wide as the frame in 16-pixel cells; otherwise the whole rectangle is converted.
  const bool whole = (flags & VELD_COPY_WHOLE) || !ctx->BlockMap ||
                     ctx->DecodeCount < ctx->FullCopyLimit ||
                     ctx->BlockColumns < (fw + 15) / 16;
  int32_t rows = 0;
  if (whole) {
    ConvertRows(j, y0, y1, x0, x1);
    return y1 - y0;
  }
  // Bands of 16 frame rows; runs of changed cells are converted as one piece.
  for (int32_t band = y0; band < y1;) {
    // Bands end on the 16-row grid of the map, so a rectangle starting at row 20 gets a first band
    // of 20 to 31.
    const int32_t band_end = std::min((band / 16 + 1) * 16, y1);
    const uint8_t* cells = ctx->BlockMap + int64_t(band / 16) * ctx->BlockColumns;
    const int32_t last_cell = (x1 - 1) / 16;
    for (int32_t cell = x0 / 16; cell <= last_cell;) {
      if (!cells[cell]) {
        ++cell;
        continue;
      }
      int32_t end = cell;
      while (end + 1 <= last_cell && cells[end + 1]) ++end;
      // Cells may reach past the rectangle. With x0 at 20 and cells 1 and 2 changed, columns 20 to
      // 47 are converted, if x1 allows.
      const int32_t c0 = std::max(cell * 16, x0), c1 = std::min((end + 1) * 16, x1);
      ConvertRows(j, band, band_end, c0, c1);
      // Counts rows per run, so two separate runs in a full band add 32, and an unchanged picture
      // returns 0.
      rows += band_end - band;
      cell = end + 1;
    }
    band = band_end;
  }
  return rows;
}

int32_t ConvertRect(const VeldConvertContext* ctx, uint8_t* dst, int32_t pitch,
                    int32_t dst_height, int32_t dx, int32_t dy, int32_t rx, int32_t ry,
                    int32_t rw, int32_t rh, uint32_t flags) {
  return ConvertRect(ctx, dst, pitch, dst_height, dx, dy, rx, ry, rw, rh, flags,
                     KernelsForFeatures(veld::platform::CpuFeatures()));
}

}  // namespace veld::convert
