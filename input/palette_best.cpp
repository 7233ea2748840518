// GFileBestPalette: reads the coming frames of an analysis input into a six-bit colour
// histogram and reduces it to the input's palette range, keeping the reserved display
// colours and ordering the new entries so that the previous frame changes least.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "include/tovutil.h"
#include "input/gfile_internal.h"
#include "input/palette_reduce.h"

namespace input {
namespace {

inline void AddCount(uint32_t& cell, uint64_t n) {
  const uint64_t v = uint64_t(cell) + n;
  cell = v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
}

// Every window pixel of the analysis input's processed frame, the area outside it as black.
void AddFrame(GFile* a, uint32_t* histogram) {
  const WindowView v = ViewOf(a);
  const int32_t ww = a->window_width, wh = a->window_height;
  uint64_t counted = 0;
  if (!v.black) {
    const Frame32& f = *v.frame;
    for (int32_t r = 0; r < v.visible_height; ++r) {
      const int32_t out_y = v.dy + r, in_y = v.y + r;
      if (out_y < 0 || out_y >= wh) break;
      if (in_y < 0 || in_y >= f.height) continue;
      const uint32_t* row = &f.pixels[size_t(in_y) * size_t(f.width)];
      for (int32_t c = 0; c < v.visible_width; ++c) {
        const int32_t out_x = v.dx + c, in_x = v.x + c;
        if (out_x >= ww) break;
        if (in_x < 0 || in_x >= f.width) continue;
        uint32_t& cell = histogram[CellOfPixel(row[in_x])];
        if (cell != UINT32_MAX) ++cell;
        ++counted;
      }
    }
  }
  const uint64_t all = uint64_t(std::max(ww, 0)) * uint64_t(std::max(wh, 0));
  if (all > counted) AddCount(histogram[0], all - counted);
}

// How often each entry occurs in the window of the previous frame; the area outside the
// frame counts as entry 0.
void CountUsage(const uint8_t* previous, int32_t ww, int32_t wh, int32_t pitch, int32_t offset_left,
                int32_t offset_top, int32_t overhang_right, int32_t overhang_bottom, uint64_t usage[256]) {
  if (ww <= 0 || wh <= 0) return;
  const int32_t dx = std::clamp(offset_left < 0 ? -offset_left : 0, 0, ww);
  const int32_t dy = std::clamp(offset_top < 0 ? -offset_top : 0, 0, wh);
  const int32_t vw = std::clamp(ww - dx - std::max(overhang_right, 0), 0, ww - dx);
  const int32_t vh = std::clamp(wh - dy - std::max(overhang_bottom, 0), 0, wh - dy);
  if (pitch < dx + vw) return;  // a pitch that cannot hold the window: no usage known
  for (int32_t y = dy; y < dy + vh; ++y) {
    const uint8_t* row = previous + size_t(y) * size_t(pitch);
    for (int32_t x = dx; x < dx + vw; ++x) ++usage[row[x]];
  }
  usage[0] += uint64_t(ww) * uint64_t(wh) - uint64_t(vw) * uint64_t(vh);
}

// The analysis input's progress line for the frame it takes next.
int32_t Progress(GFile* a, bool first) {
  if (!a->message) return 0;
  GFileState* s = State(a);
  const __int128 den = __int128(a->input_rate_num) * a->output_rate_den;
  const int64_t base =
      den > 0 ? int64_t(__int128(a->first_frame) * a->output_rate_num * a->input_rate_den / den) : a->first_frame;
  const int64_t number = base + a->frames_delivered + (s->palette.pending ? 0 : 1);
  char text[128];
  std::snprintf(text, sizeof text, "%s frame %li of %li...", s->status_text, long(number),
                long(base + a->output_frame_count));
  return a->message(text, first ? TOV_MSG_FIRST : TOV_MSG_STATUS);
}

}  // namespace
}  // namespace input

extern "C" int32_t GFileBestPalette(GFile* analysis, uint8_t palette[256][3], const uint8_t* previous,
                                    int32_t window_width, int32_t window_height, int32_t frame_pitch,
                                    int32_t offset_left, int32_t offset_top, int32_t overhang_right,
                                    int32_t overhang_bottom, int32_t median, uint32_t softening, int32_t levels,
                                    int32_t brightness, float gamma, int32_t black_threshold) {
  using namespace input;
  if (!analysis || !palette) return 0;
  GFile* a = analysis;
  GFileState* s = State(a);
  PaletteState& p = s->palette;
  auto fetch = [&]() {
    uint8_t before[256][3];
    std::memcpy(before, a->source_palette, sizeof before);
    ReadForOutput(a, median, softening, levels, brightness, gamma, black_threshold);
    CountDelivered(a);
    p.pending = true;
    p.pending_palette_changed = std::memcmp(before, a->source_palette, sizeof before) != 0;
  };
  if (!p.pending) fetch();

  const int32_t first = std::clamp(s->palette_first, 0, 255);
  const int32_t size = std::clamp(s->palette_size, 0, 256 - first);
  if (!(s->palette_interval < 32000 || MethodOf(a) != 0 || s->working_depth > 8)) {
    // An 8-bit source whose own palette serves: take its range as it is.
    std::memcpy(palette[first], a->source_palette[first], size_t(size) * 3);
    if (s->palette_mode == 1) PutStaticColours(palette);
    p.pending = false;
    return a->last_frame ? 65536 : 1;
  }

  p.histogram.assign(kHistogramCells, 0);
  int32_t frames = 0;
  bool ended = false;
  for (int32_t i = 0; i < s->palette_interval; ++i) {
    if (Progress(a, i == 0) != 0) return 0;
    if (!p.pending) fetch();
    // With method 2 a palette change in the source ends the run; that frame starts the next.
    if (MethodOf(a) == 2 && i > 0 && p.pending_palette_changed) break;
    AddFrame(a, p.histogram.data());
    p.pending = false;
    ++frames;
    if (a->last_frame) {
      ended = true;
      break;
    }
  }

  int32_t reserved_start = 0, reserved_end = 0;
  if (s->palette_mode != 2) {
    PutStaticColours(palette);
    if (first < 10) reserved_start = std::min(10 - first, size);
    if (first + size > 246) reserved_end = std::min(first + size - 246, size - reserved_start);
  }
  uint64_t usage[256] = {};
  if (previous)
    CountUsage(previous, window_width, window_height, frame_pitch, offset_left, offset_top, overhang_right,
               overhang_bottom, usage);
  ReduceColours(p.histogram.data(), palette, first, size, reserved_start, reserved_end, previous ? usage : nullptr,
                a->message);
  return ended ? 65536 : frames;
}
