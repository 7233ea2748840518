/*
 * Computes the scaled size, window, frame range and rates of an opened source and stores them in
 * its GFile record. ApplyGeometry resolves the size codes through ScaleDimension, then clips the
 * window on each axis with ClipWindow. ApplyRates derives the output count from frame_count, so
 * ApplyRange, which sets it, has to run first. Products are formed in 64 bits before results are
 * narrowed to the record's fields.
 */
#include "input/geometry.h"

#include <algorithm>

#include "include/tovutil.h"
#include "util/numbers.h"

namespace input {
namespace {

// Scaled sizes are kept within this, whatever the codes ask for: frames are allocated from it.
constexpr int64_t kMaxScaled = 65535;

int32_t Limit(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 1, kMaxScaled)); }

}  // namespace

// The halving bits are not kept, so ApplyGeometry needs the flags as they were before this call.
// Triangle wins when both filter bits are set.
uint32_t NormaliseFlags(uint32_t flags) {
  uint32_t out = flags & (kFlagPixelFormat | kFlagKeepAlpha | kFlagFirstField | kFlagSecondField |
                          kFlagBlendFields);
  if (flags & kFlagTriangle)
    out |= kFlagTriangle;
  else if (flags & kFlagBox)
    out |= kFlagBox;
  return out;
}

// The second field wins if both field bits are set; second field plus blending gives 2 + 8 = 10.
int32_t FieldOption(uint32_t flags) {
  int32_t option = 0;
  if (flags & kFlagSecondField)
    option = 2;
  else if (flags & kFlagFirstField)
    option = 1;
  if (flags & kFlagBlendFields) option += 8;
  return option;
}

int32_t ScaleDimension(int32_t code, int32_t source) {
  const int64_t c = code, s = source;
  // For a source of 640, -1500 gives 500 * 640 / 1000 = 320 and -3000 gives 1280.
  if (c < -1000) return Limit((-c - 1000) * s / 1000);
  if (c <= -2) return Limit(-c * s);
  if (c == 0 || c == -1) return Limit(s);
  return Limit(c);
}

// Splits a window into the part over the frame (visible) and the part past its far edge
// (overhang); offset is negative when it starts before the frame. Position -10, size 100, frame 50
// give position 0, offset -10, visible 50 and overhang 40. A window wholly inside keeps its
// position and is fully visible.
Clip ClipWindow(int32_t position, int32_t size, int32_t frame) {
  const int64_t x = position, w = size, f = frame;
  Clip c{position, size, 0, 0};
  if (x + w < 0) {
    c = Clip{0, 0, 0, -frame};
  } else if (x < 0) {
    c.offset = position;
    c.position = 0;
    if (x + w > f) {
      c.visible = frame;
      c.overhang = static_cast<int32_t>(x + w - f);
    } else {
      c.visible = static_cast<int32_t>(x + w);
    }
  } else if (x + w > f) {
    // Beyond the frame the overhang is the frame size, not the window size; a window starting
    // exactly at the edge takes the other branch, with 0 visible and its whole size as overhang.
    if (x > f) {
      c.visible = 0;
      c.overhang = frame;
    } else {
      c.visible = static_cast<int32_t>(f - x);
      c.overhang = static_cast<int32_t>(x + w - f);
    }
  }
  return c;
}

void ApplyGeometry(GFile* g, uint32_t open_flags, int32_t width_code, int32_t height_code, int32_t x, int32_t y,
                   int32_t window_width, int32_t window_height) {
  // At least 1, because both are divisors when the aspect ratio is kept.
  const int64_t W = std::max(g->source_width, 1), H = std::max(g->source_height, 1);
  g->requested_width = width_code;
  g->requested_height = height_code;
  int64_t w, h;
  if (width_code == -1 && height_code == -1) {
    w = W;
    h = H;
  } else if (width_code == -1) {
    h = ScaleDimension(height_code, static_cast<int32_t>(H));
    // Uses the already limited height: 320 x 200 with a height of 400 gives a width of 640.
    w = W * h / H;
  } else if (height_code == -1) {
    w = ScaleDimension(width_code, static_cast<int32_t>(W));
    h = H * w / W;
  } else {
    w = ScaleDimension(width_code, static_cast<int32_t>(W));
    h = ScaleDimension(height_code, static_cast<int32_t>(H));
  }
  // Halving comes after the aspect ratio is resolved, so halving one side leaves the other alone.
  // A side that drops to 0 is raised to 1 by Limit.
  if (open_flags & kFlagHalveWidth) w /= 2;
  if (open_flags & kFlagHalveHeight) h /= 2;
  g->scaled_width = Limit(w);
  g->scaled_height = Limit(h);

  g->window_width = window_width > 0 ? std::min<int32_t>(window_width, kMaxScaled) : g->scaled_width;
  g->window_height = window_height > 0 ? std::min<int32_t>(window_height, kMaxScaled) : g->scaled_height;
  g->window_pitch = (g->window_width + 3) & ~3;

  const Clip cx = ClipWindow(x, g->window_width, g->scaled_width);
  const Clip cy = ClipWindow(y, g->window_height, g->scaled_height);
  g->window_x = cx.position;
  g->visible_width = cx.visible;
  g->overhang_right = cx.overhang;
  g->offset_left = cx.offset;
  g->window_y = cy.position;
  g->visible_height = cy.visible;
  g->overhang_bottom = cy.overhang;
  g->offset_top = cy.offset;

  // Must be saved before the next line, which may raise colour_depth to 32 for a resized picture.
  g->source_colour_depth = g->colour_depth;
  if (g->scaled_width != g->source_width || g->scaled_height != g->source_height) g->colour_depth = 32;
}

void ApplyRates(GFile* g, int32_t in_num, int32_t in_den, int32_t out_num, int32_t out_den) {
  if (g->source_rate_num <= 0 || g->source_rate_den <= 0) {
    g->source_rate_num = 15;
    g->source_rate_den = 1;
  }
  GCDNums(&g->source_rate_num, &g->source_rate_den);
  if (in_num > 0 && in_den > 0) {
    g->input_rate_num = in_num;
    g->input_rate_den = in_den;
  } else {
    g->input_rate_num = g->source_rate_num;
    g->input_rate_den = g->source_rate_den;
  }
  GCDNums(&g->input_rate_num, &g->input_rate_den);

  // Frames at the output rate for the same running time: 100 frames at 25/1 converted to 30/1 give
  // 100 * 30 / 25 = 120, rounded down.
  auto count_for = [&](int64_t num, int64_t den) {
    const int64_t d = den * g->input_rate_num;
    return d > 0 ? int64_t{g->frame_count} * g->input_rate_den * num / d : 0;
  };
  g->output_rate_num = g->input_rate_num;
  g->output_rate_den = g->input_rate_den;
  if (out_num > 0 && out_den > 0) {
    int32_t n = out_num, d = out_den;
    GCDNums(&n, &d);
    // An output rate too low to yield a single frame is ignored and the input rate stays: 10
    // frames at 25/1 to 1/1 would give 0.
    if (count_for(n, d) != 0) {
      g->output_rate_num = n;
      g->output_rate_den = d;
    }
  }
  const int64_t count = count_for(g->output_rate_num, g->output_rate_den);
  g->output_frame_count = static_cast<int32_t>(std::clamp<int64_t>(count, 1, INT32_MAX));
  // A negative duration in hundredths of a millisecond: 25/1 gives -4000.
  g->frame_time_code =
      static_cast<int32_t>(-(int64_t{100000} * g->output_rate_den / g->output_rate_num));
}

void ApplyRange(GFile* g, int32_t first, int32_t last) {
  const int64_t total = std::max(g->total_frames, 0);
  int64_t f = first > 0 ? first : 1;
  int64_t l = last > 0 ? last : 0xFFFFFF;
  // The first frame is pulled into 1..total, and stays 1 even when the total is 0.
  f = std::max<int64_t>(std::min(f, total), 1);
  l = std::min(l, total);
  g->first_frame = static_cast<int32_t>(f - 1);
  // Both ends count, so 10 to 20 gives first_frame 9 and 11 frames. A last frame before the first
  // still leaves one frame.
  g->frame_count = static_cast<int32_t>(std::max(f, l) - f + 1);
}

}  // namespace input
