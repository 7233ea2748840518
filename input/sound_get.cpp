// Delivering sound: source frames from the reader's buffer, then rate conversion (averaging
// when lowering, 10-bit fixed-point interpolation when raising), the mono mix and the bit
// reduction, one output frame at a time.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "input/sound_internal.h"
#include "input/sound_list.h"

namespace input {
namespace {

int32_t SampleAt(const uint8_t* p, SampleCoding coding) {
  switch (coding) {
    case SampleCoding::kUnsigned8:
      return (int32_t(p[0]) - 128) * 256;
    case SampleCoding::kSigned16:
      return int16_t(uint16_t(p[0] | (p[1] << 8)));
    case SampleCoding::kSigned24: {
      const int32_t v = int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24));
      return v / 65536;  // the top 16 bits, truncated toward zero
    }
    case SampleCoding::kSigned32: {
      const int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
      return v / 65536;
    }
    case SampleCoding::kFloat32: {
      const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                         (uint32_t(p[3]) << 24);
      float x;
      std::memcpy(&x, &u, 4);
      if (!(x == x)) return 0;  // not a number
      const float scaled = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
      return int32_t(scaled);
    }
  }
  return 0;
}

// Tops up the buffer so that `need` bytes are available; false when the source cannot.
bool Refill(SFile* f, SFileState* s, size_t need) {
  while (s->data.size() - s->pos < need) {
    if (s->source_done || f->remaining == 0) return false;
    s->data.erase(s->data.begin(), s->data.begin() + std::ptrdiff_t(s->pos));
    s->pos = 0;
    const size_t before = s->data.size();
    const uint32_t got = s->reader->Fill(&s->data, f->skip + f->remaining);
    if (got == 0) {  // the end of the source, or a read that failed: nothing more follows
      s->source_done = true;
      f->remaining = 0;
      return false;
    }
    // Decoded bytes inside the skip are thrown away first; nothing beyond the range is kept.
    size_t fresh = s->data.size() - before;
    const size_t drop = size_t(std::min<uint64_t>(f->skip, fresh));
    s->data.erase(s->data.begin() + std::ptrdiff_t(before), s->data.begin() + std::ptrdiff_t(before + drop));
    f->skip -= drop;
    fresh -= drop;
    const size_t keep = size_t(std::min<uint64_t>(fresh, f->remaining));
    s->data.resize(before + keep);
    f->remaining -= keep;
  }
  return true;
}

void PutFrame(const SFile* f, const int32_t v[2], uint8_t* dst) {
  int32_t out[2] = {v[0], v[1]};
  if (f->output_channels == 1) out[0] = (v[0] + v[1]) / 2;  // equal values stay as they are
  for (int c = 0; c < f->output_channels; ++c) {
    if (f->output_bits == 16) {
      const uint16_t u = uint16_t(int16_t(std::clamp(out[c], -32768, 32767)));
      dst[2 * c] = uint8_t(u);
      dst[2 * c + 1] = uint8_t(u >> 8);
    } else {
      dst[c] = uint8_t(std::clamp(out[c], -32768, 32767) / 256 + 128);
    }
  }
}

// The next output frame's two values before the mix; false when the sound has ended.
bool NextFrame(SFile* f, SFileState* s, int32_t v[2]) {
  const int64_t k = s->produced;
  const int64_t orate = f->output_rate, srate = f->source_rate;
  if (orate == srate) return ReadSourceFrame(f, v);
  if (orate < srate) {
    int64_t sum[2] = {0, 0}, count = 0;
    while (s->read * orate / srate <= k) {
      int32_t x[2];
      if (!ReadSourceFrame(f, x)) return false;  // a partial output frame is dropped
      sum[0] += x[0];
      sum[1] += x[1];
      ++count;
    }
    if (count == 0) return false;
    v[0] = int32_t(sum[0] / count);
    v[1] = int32_t(sum[1] / count);
    return true;
  }
  // Raising the rate.
  if (!s->ahead_started) {
    s->ahead_started = true;
    s->ahead_valid = ReadSourceFrame(f, s->ahead);
    s->ahead_index = 0;
    s->ahead_pos = 0;
  }
  if (!s->ahead_valid) return false;
  if (k < s->ahead_pos) {
    for (int c = 0; c < 2; ++c) {
      s->current[c] += s->step[c];
      v[c] = int32_t(s->current[c] / 1024);
    }
    return true;
  }
  v[0] = s->ahead[0];
  v[1] = s->ahead[1];
  s->current[0] = int64_t(v[0]) * 1024;
  s->current[1] = int64_t(v[1]) * 1024;
  int32_t next[2];
  if (!ReadSourceFrame(f, next)) {
    s->ahead_valid = false;  // the last source frame is delivered now, nothing follows
    return true;
  }
  ++s->ahead_index;
  s->ahead_pos = s->ahead_index * orate / srate;
  const int64_t gap = std::max<int64_t>(1, s->ahead_pos - k);
  for (int c = 0; c < 2; ++c) {
    s->ahead[c] = next[c];
    s->step[c] = (int64_t(next[c]) * 1024 - s->current[c]) / gap;
  }
  return true;
}

}  // namespace

bool ReadSourceFrame(SFile* f, int32_t out[2]) {
  SFileState* s = SState(f);
  const size_t fs = size_t(f->source_frame_size);
  if (!Refill(f, s, fs)) {
    f->ended = 1;
    return false;
  }
  const uint8_t* p = s->data.data() + s->pos;
  out[0] = SampleAt(p, s->coding);
  out[1] = f->source_channels == 2 ? SampleAt(p + fs / 2, s->coding) : out[0];
  s->pos += fs;
  ++s->read;
  f->source_frames_read = int32_t(uint32_t(uint64_t(s->read)));  // the record's counter wraps
  return true;
}

void ClearReadState(SFile* f) {
  SFileState* s = SState(f);
  s->data.clear();
  s->pos = 0;
  s->source_done = false;
  s->ahead_started = s->ahead_valid = false;
  s->ahead_index = s->ahead_pos = 0;
  std::memset(s->current, 0, sizeof s->current);
  std::memset(s->step, 0, sizeof s->step);
  s->read = s->produced = 0;
  f->source_frames_read = 0;
  f->output_frames_produced = 0;
}

}  // namespace input

using input::SState;

extern "C" int32_t SFileGet(SFile* f, void* dest, int32_t bytes) {
  if (!f || !dest || bytes <= 0) return 0;
  input::SFileState* s = SState(f);
  if (f->message) {
    char text[64];
    const int percent = f->total ? int((unsigned __int128)(f->total - f->remaining) * 100 / f->total) : 100;
    std::snprintf(text, sizeof text, "Processing sound data (%i%%)...", percent);
    f->message(text, s->got_once ? TOV_MSG_STATUS : TOV_MSG_FIRST);
    s->got_once = true;
  }
  const int32_t fs = f->output_frame_size;
  const int32_t want = bytes / fs * fs;
  uint8_t* out = static_cast<uint8_t*>(dest);
  if (f->kind == SFILE_KIND_LIST) return input::ListGet(f, out, want);
  int32_t done = 0;
  while (done < want && !f->ended) {
    int32_t v[2];
    if (!input::NextFrame(f, s, v)) {
      f->ended = 1;
      break;
    }
    input::PutFrame(f, v, out + done);
    done += fs;
    ++s->produced;
    f->output_frames_produced = int32_t(uint32_t(uint64_t(s->produced)));
  }
  return done;
}
