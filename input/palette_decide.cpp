// The palette of each 8-bit frame: the source's own palette where it can serve, otherwise
// a palette computed over the coming frames by a second, look-ahead input on the same
// source (or on a palette file), renewed every palette interval.
#include <algorithm>
#include <cstring>

#include "include/tovutil.h"
#include "input/gfile_internal.h"
#include "input/palette_reduce.h"

namespace input {

PaletteState::~PaletteState() {
  if (analysis) FreeGFile(analysis);
}

void PaletteState::Reset() {
  if (analysis) FreeGFile(analysis);
  analysis = nullptr;
  final = false;
  started = false;
  alternation = 0;
  pending = false;
  pending_palette_changed = false;
  remap_valid = false;
  cache_valid = false;
}

namespace {

constexpr const char* kAnalysisText = "Analyzing colors in";

GFile* OpenAnalysis(GFile* g) {
  GFileState* s = State(g);
  if (!s->palette_file.empty())
    return GFileOpen(s->palette_file.c_str(), 1, s->open_in_num, s->open_in_den, s->open_out_num, s->open_out_den, 0,
                     0, 0, 0, 0, 0, 0, 0, s->palette_interval, s->palette_first, s->palette_size, 0, s->palette_mode,
                     2, nullptr, kAnalysisText, g->message);
  return GFileOpen(g->name, s->open_flags, s->open_in_num, s->open_in_den, s->open_out_num, s->open_out_den,
                   s->open_width_code, s->open_height_code, s->open_x, s->open_y, s->open_window_width,
                   s->open_window_height, g->first_frame + 1, g->first_frame + g->frame_count, s->palette_interval,
                   s->palette_first, s->palette_size, 0, s->palette_mode, s->filter_mode, nullptr, kAnalysisText,
                   g->message);
}

// A new computed palette; false when the palette input cannot be opened.
bool MakePalette(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                 int32_t black) {
  GFileState* s = State(g);
  PaletteState& p = s->palette;
  // Start from the source palette: all of it the first time, later only the entries outside
  // the whole range, so that the entries of the previous palette stay while it alternates.
  const int32_t whole_first = s->palette_first, whole_end = s->palette_first + s->palette_size + s->palette_kept;
  for (int32_t i = 0; i < 256; ++i)
    if (!p.started || i < whole_first || i >= whole_end) std::memcpy(g->palette[i], g->source_palette[i], 3);
  if (s->palette_mode == 1) PutStaticColours(g->palette);
  p.started = true;

  if (!p.analysis) {
    p.analysis = OpenAnalysis(g);
    if (!p.analysis) {
      if (g->message) g->message("Error opening palette graphics file.", TOV_MSG_ERROR);
      return false;
    }
  }
  int32_t first = s->palette_first;
  if (s->palette_kept > 0) {
    if (p.alternation) first += s->palette_kept;
    p.alternation ^= 1;
  }
  GFileState* a = State(p.analysis);
  a->palette_first = first;
  a->palette_size = s->palette_size;
  p.range_first = first;
  p.range_size = s->palette_size;

  const uint8_t* previous = g->frames_delivered > 0 ? g->frame_buffer : nullptr;
  int32_t result;
  if (!s->palette_file.empty())
    result = GFileBestPalette(p.analysis, g->palette, previous, g->window_width, g->window_height, g->frame_pitch,
                              g->offset_left, g->offset_top, g->overhang_right, g->overhang_bottom, 0, 0, 0, 100,
                              1.0f, 0);
  else
    result = GFileBestPalette(p.analysis, g->palette, previous, g->window_width, g->window_height, g->frame_pitch,
                              g->offset_left, g->offset_top, g->overhang_right, g->overhang_bottom, median,
                              softening, levels, brightness, gamma, black);
  g->palette_countdown = result - 1;
  if (uint32_t(g->palette_countdown) >= 0x8000u) {
    // The palette serves to the end (also after a cancelled analysis).
    FreeGFile(p.analysis);
    p.analysis = nullptr;
    p.final = true;
  }
  return true;
}

}  // namespace

bool SettlePalette(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                   int32_t black) {
  GFileState* s = State(g);
  PaletteState& p = s->palette;
  uint8_t before[256][3];
  std::memcpy(before, g->palette, sizeof before);
  const bool computed =
      !s->palette_file.empty() || MethodOf(g) != 0 || s->working_depth > 8 || s->palette_interval < 32000;
  p.direct = false;
  if (computed) {
    if (!p.final) {
      const int32_t was = g->palette_countdown;
      if (was == 0) {
        if (!MakePalette(g, median, softening, levels, brightness, gamma, black)) return false;
      } else {
        g->palette_countdown = was - 1;
      }
    }
  } else {
    std::memcpy(g->palette, g->source_palette, sizeof g->palette);
    if (s->palette_mode == 1) PutStaticColours(g->palette);
    p.range_first = s->palette_first;
    p.range_size = s->palette_size;
    // Rows are copied as they are only when the palette is the source's, whole and unchanged.
    p.direct = s->palette_mode != 1 && s->palette_first == 0 && s->palette_size == 256;
  }
  g->palette_changed = (g->frames_delivered == 0 || std::memcmp(before, g->palette, sizeof before) != 0) ? 1 : 0;
  return true;
}

}  // namespace input
