/*
 * Connects the movie decoder to the graphics input. Opening by name or by descriptor ends in Take,
 * which hangs a TumblerInput on the record's state and copies size, frame count, rate and sound
 * flags into the record. ReadTumbler then decodes one frame a call into the index buffer and
 * expands it through the palette into 32-bit pixels. Frames come in sequence, so a range that
 * starts later is reached by decoding the frames before it.
 */
#include "input/gfile_tumbler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "input/gfile_internal.h"
#include "tumbler/tumble_movie.h"
#include "util/paths.h"

namespace input {

struct TumblerInput {
  veld::tumbler::TumbleMovie* movie = nullptr;
  std::vector<uint8_t> frame;  // source width x source height, the decoder's destination
  uint32_t tracks[7] = {};     // the movie's sound-track descriptors
};

namespace {

// Owns the movie from the call on: when the allocation fails it is closed here, so a caller must
// not close it after a false result.
bool Take(GFile* g, veld::tumbler::TumbleMovie* m) {
  auto* t = new (std::nothrow) TumblerInput;
  if (!t) {
    veld::tumbler::TumbleClose(m);
    return false;
  }
  t->movie = m;
  State(g)->tumbler = t;
  g->total_frames = int32_t(std::min<uint32_t>(m->FrameCount, INT32_MAX));
  g->source_width = int32_t(m->Width);
  g->source_height = int32_t(m->Height);
  // The frame duration as the Flic's: milliseconds, or minus hundredths of a millisecond.
  if (m->FrameRate > 0) {
    // Frames a second as a fraction: a duration of 40 gives 1000/40 = 25, and -4000 gives
    // 100000/4000, also 25. Zero leaves both fields as they were.
    g->source_rate_num = 1000;
    g->source_rate_den = m->FrameRate;
  } else if (m->FrameRate < 0) {
    g->source_rate_num = 100000;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow.
    g->source_rate_den = m->FrameRate == INT32_MIN ? INT32_MAX : -m->FrameRate;
  }
  g->colour_depth = 8;
  g->has_sound = 0;
  for (int i = 0; i < 7; ++i) {
    t->tracks[i] = m->TrackFormats[i];
    if (t->tracks[i]) g->has_sound = 1;
  }
  std::snprintf(g->kind_name, sizeof g->kind_name, "%s", "Tumbler");
  g->kind = kKindTumbler;
  return true;
}

// One frame in the order callers use: decode, take the palette when it changed (always on
// the first), advance.
void DecodeOne(GFile* g, TumblerInput* t, bool take_palette) {
  veld::tumbler::TumbleMovie* m = t->movie;
  g->frame_data_size = m->CurrentFrameSize;
  veld::tumbler::TumbleDecodeFrame(m);
  if (m->NewPalette || take_palette) std::memcpy(g->source_palette, m->Palette, sizeof g->source_palette);
  veld::tumbler::TumbleAdvanceFrame(m);
}

}  // namespace

bool TryTumbler(GFile* g, const std::string& name) {
  const std::string file = HasExtension(name.c_str()) ? name : name + ".tbr";
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  veld::tumbler::TumbleMovie* m = veld::tumbler::TumbleOpen(file.c_str(), 0, 0);
  if (!m) return false;
  std::snprintf(g->name, sizeof g->name, "%s", file.c_str());
  return Take(g, m);
}

bool TryTumblerHandle(GFile* g, int fd) {
  veld::tumbler::TumbleMovie* m =
      veld::tumbler::TumbleOpen(reinterpret_cast<const void*>(intptr_t(fd)), veld::tumbler::kTumbleFromHandle, 0);
  return m && Take(g, m);
}

bool ReadTumbler(GFile* g, bool first) {
  GFileState* s = State(g);
  TumblerInput* t = s->tumbler;
  veld::tumbler::TumbleMovie* m = t->movie;
  const int32_t w = g->source_width, h = g->source_height;
  // True on the first fetch, while the buffer is empty. The decoder is given the address once, so
  // the vector must not be reallocated without setting the destination again.
  if (t->frame.size() != size_t(w) * size_t(h)) {
    t->frame.assign(size_t(w) * size_t(h), 0);
    veld::tumbler::TumbleSetDestination(m, 0, 0, w, h, t->frame.data(), 0);
  }
  if (first)
    for (int32_t i = 0; i < g->first_frame && !m->ReadError; ++i) DecodeOne(g, t, i == 0);
  if (m->ReadError) return false;
  DecodeOne(g, t, first);
  s->source.Resize(w, h);
  s->source_index.width = w;  // the indices, for 8-bit output
  s->source_index.height = h;
  s->source_index.pixels = t->frame;
  for (size_t i = 0; i < t->frame.size(); ++i) {
    const uint8_t* c = g->source_palette[t->frame[i]];
    s->source.pixels[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
  }
  s->working_depth = 8;
  return true;
}

void RewindTumbler(GFileState* s) {
  if (!s->tumbler) return;
  veld::tumbler::TumbleRewind(s->tumbler->movie);
  // Clears the contents but keeps the storage, so the decoder's destination stays valid.
  std::fill(s->tumbler->frame.begin(), s->tumbler->frame.end(), 0);
}

void CloseTumbler(GFileState* s) {
  if (!s->tumbler) return;
  veld::tumbler::TumbleClose(s->tumbler->movie);
  delete s->tumbler;
  s->tumbler = nullptr;
}

}  // namespace input
