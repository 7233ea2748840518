/*
 * Connects the Flic reader to the graphics input: TryFlic opens the file and fills the record, and
 * ReadFlic decodes the next frame and turns its indices into 32-bit pixels through the record's
 * palette. The open handle and the index buffer live in the GFileState between calls. The buffer
 * has to survive from fetch to fetch, because delta frames change only part of the picture before
 * them.
 */
#include "input/flic/gfile_flic.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "include/tovutil_flic.h"
#include "input/gfile_internal.h"

namespace input {

bool TryFlic(GFile* g, const std::string& name) {
  TOVFlic* flic = TOVFlicOpen(name.c_str());
  if (!flic) return false;
  GFileState* s = State(g);
  s->flic = flic;
  // A Flic whose header counts no frame still shows its first one (black when it has none).
  g->total_frames = std::max<int32_t>(flic->frame_count, 1);
  g->source_width = flic->pitch;
  g->source_height = flic->padded_height;
  const int32_t code = flic->frame_duration_code;
  // A negative code is a frame duration in hundredths of a millisecond, otherwise it is in
  // milliseconds: -4000 gives 100000/4000, reduced to 25/1.
  if (code < 0) {
    g->source_rate_num = 100000;
    g->source_rate_den = -code;
  } else {
    g->source_rate_num = 1000;
    g->source_rate_den = std::max<int32_t>(code, 1);
  }
  GCDNums(&g->source_rate_num, &g->source_rate_den);
  g->colour_depth = 8;
  char opened[260] = {};
  TOVFlicGetName(flic, opened);
  std::snprintf(g->name, sizeof g->name, "%s", opened);
  g->kind = kKindFlic;
  std::snprintf(g->kind_name, sizeof g->kind_name, "%s", "Flic");
  return true;
}

bool ReadFlic(GFile* g, bool first) {
  GFileState* s = State(g);
  TOVFlic* flic = s->flic;
  const size_t area = size_t(flic->pitch) * size_t(flic->padded_height);
  // Reallocated only when the size differs; clearing it on each call would lose the picture the
  // next delta builds on.
  if (s->flic_buffer.size() != area) s->flic_buffer.assign(area, 0);
  if (first) {
    // Skipped frames are decoded in full, since later ones depend on their pixels and palette
    // changes.
    for (int32_t i = 0; i < g->first_frame; ++i) {
      char text[96];
      const int64_t shown = SkippedOutputFrame(g, i);
      std::snprintf(text, sizeof text, "Skipping frame %li...", long(shown));
      if (g->message) g->message(text, i == 0 ? TOV_MSG_FIRST : TOV_MSG_STATUS);
      TOVFlicGetNext(flic, s->flic_buffer.data());
    }
  }
  const int32_t result = TOVFlicGetNext(flic, s->flic_buffer.data());
  if (result == 0) return false;
  // The palette is taken when the frame changed it, and always on the first fetch (frames
  // passed over may have changed it).
  g->palette_changed = (first || (result & 0xFE) != 0) ? 1 : 0;
  if (g->palette_changed) std::copy_n(flic->palette, 768, &g->source_palette[0][0]);
  s->source.Resize(flic->pitch, flic->padded_height);
  s->source_index.width = flic->pitch;  // the indices, for 8-bit output
  s->source_index.height = flic->padded_height;
  s->source_index.pixels = s->flic_buffer;
  for (size_t i = 0; i < area; ++i) {
    const uint8_t* c = g->source_palette[s->flic_buffer[i]];
    // Packs red, green and blue as 0x00RRGGBB: 255, 128, 0 becomes 0xFF8000.
    s->source.pixels[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
  }
  s->working_depth = 8;
  g->frame_data_size = uint32_t(std::max<int32_t>(flic->frame_data_size, 0));
  return true;
}

void RewindFlic(GFile* g) {
  GFileState* s = State(g);
  // Frame 0 needs only a seek and no decoding, so the null buffer is not touched.
  if (s->flic) TOVFlicGoto(s->flic, 0, nullptr);
}

void CloseFlic(GFile* g) {
  GFileState* s = State(g);
  if (s->flic) TOVFlicClose(s->flic);
  // Clearing the handle turns a second close or a later rewind into a no-op.
  s->flic = nullptr;
}

}  // namespace input
