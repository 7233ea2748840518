/*
 * Splits a loaded frame into pointers without copying, so the results last only as long as the
 * frame's bytes. Sound packets come first and have no directory: reaching a track or the video
 * means stepping over each packet before it. The movie versions pass the current frame's fields to
 * the plain functions.
 */
#include "veld/format/frame_payload.h"

#include "util/endian.h"
#include "veld/format/veld_movie.h"

namespace {

bool Word(const uint8_t* p, const uint8_t* end, uint32_t* v) {
  if (end - p < 4) return false;
  *v = veld::LoadLE32(p);
  return true;
}

// Reads a section length word at p: the distance from the word to the section's end,
// which must cover the word itself and stay inside the frame.
bool Section(const uint8_t* p, const uint8_t* end, const uint8_t** section_end) {
  uint32_t distance;
  // The distance counts its own four bytes, so 4 means an empty section and anything less is
  // damage.
  if (!Word(p, end, &distance) || distance < 4 || distance > static_cast<uint64_t>(end - p)) return false;
  *section_end = p + distance;
  return true;
}

}  // namespace

extern "C" int32_t VeldFrameNextPacket(const uint8_t** cursor, const uint8_t* frame_end, VeldSoundPacket* packet) {
  const uint8_t* p = *cursor;
  uint32_t length;
  // Unlike a section's distance, this length leaves out its own word. Word has proved four bytes
  // are there, so the subtraction cannot go negative. On failure the cursor stays put.
  if (!p || !Word(p, frame_end, &length) || length > static_cast<uint64_t>(frame_end - p - 4)) return 0;
  packet->Data = p + 4;
  packet->Length = length;
  *cursor = p + 4 + length;
  return 1;
}

extern "C" int32_t VeldFrameSoundPacket(const uint8_t* frame, uint32_t frame_bytes, uint32_t track_count, uint32_t track,
                                        VeldSoundPacket* packet) {
  if (!frame || track >= track_count) return 0;
  const uint8_t* cursor = frame;
  const uint8_t* end = frame + frame_bytes;
  // The packet is overwritten at each step, so after a failure it may hold an earlier track's
  // data.
  for (uint32_t t = 0; t <= track; ++t)
    if (!VeldFrameNextPacket(&cursor, end, packet)) return 0;
  return 1;
}

extern "C" int32_t VeldFrameVideo(const uint8_t* frame, uint32_t frame_bytes, uint32_t track_count, uint32_t header_flags,
                                  int32_t old_codes, VeldVideoSections* v) {
  std::memset(v, 0, sizeof *v);
  if (!frame) return 0;
  const uint8_t* end = frame + frame_bytes;
  const uint8_t* p = frame;
  VeldSoundPacket packet;
  for (uint32_t t = 0; t < track_count; ++t)
    if (!VeldFrameNextPacket(&p, end, &packet)) return 0;
  v->Start = p;
  v->End = end;
  // Example: 100 bytes, one packet of length 20, so video starts at 24. An alpha distance of 30
  // gives alpha 28 to 54; a luma distance of 40 gives luma 58 to 94 and chroma from 94.
  if (header_flags & VELD_HEADER_ALPHA) {
    const uint8_t* alpha_end;
    if (!Section(p, end, &alpha_end)) return 0;
    v->Alpha = p + 4;
    v->AlphaEnd = alpha_end;
    p = alpha_end;
  } else {
    v->AlphaEnd = p;
  }
  if (old_codes) {
    // Without a length word the luma end is unknown here, so its limit is the frame's end.
    v->Luma = p;
    v->LumaEnd = end;
    v->Chroma = nullptr;
  } else {
    const uint8_t* luma_end;
    if (!Section(p, end, &luma_end)) return 0;
    v->Luma = p + 4;
    v->LumaEnd = luma_end;
    v->Chroma = luma_end;
  }
  return 1;
}

extern "C" int32_t VeldMovieSoundPacket(const VeldMovie* m, uint32_t track, VeldSoundPacket* packet) {
  // After a failed read no packet is handed out, even one lying wholly in the bytes that did
  // arrive.
  if (!m || m->ReadFailed) return 0;
  return VeldFrameSoundPacket(m->FrameData, m->FrameBytes, m->TrackCount, track, packet);
}

extern "C" int32_t VeldMovieVideo(const VeldMovie* m, VeldVideoSections* v) {
  if (!m || m->ReadFailed) return 0;
  return VeldFrameVideo(m->FrameData, m->FrameBytes, m->TrackCount, m->HeaderFlags,
                        (m->EffectiveFlags & VELD_REV_OLDCODES) != 0, v);
}
