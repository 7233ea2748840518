/*
 * Splits a frame's payload into planes and decodes them in order: optional alpha, luma, then two
 * chroma planes. Positions come from length words where the layout has them, otherwise from the
 * end position the previous plane returned. All planes share one block map and one set of stream
 * buffers, so they run strictly one after another.
 */
#include <cstring>

#include "util/endian.h"
#include "veld/video/video_decoder.h"

namespace {

// A 32-bit little-endian word at p; bytes past end read as zero.
uint32_t LoadLength(const uint8_t* p, const uint8_t* end) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (p < end) {
    size_t n = static_cast<size_t>(end - p);
    std::memcpy(b, p, n >= 4 ? 4 : n);
  }
  return veld::LoadLE32(b);
}

// p + n, stopping at end.
const uint8_t* Advance(const uint8_t* p, uint32_t n, const uint8_t* end) {
  // Compares n with the bytes left before adding, so no pointer past end is ever formed, even for
  // a huge length word.
  if (p >= end) return end;
  return n >= static_cast<size_t>(end - p) ? end : p + n;
}

const uint8_t* Plane(const uint8_t* at, const uint8_t* end, VeldPlane& d, const VeldPlane& r,
                     int32_t w, int32_t h, uint8_t* map, int32_t stride, int32_t step,
                     VeldStreamBuffers* streams, uint32_t flags, uint32_t* count) {
  return DecodePlane(at, end, d.Data, r.Data, w, h, d.Pitch, map, stride, step, streams, flags, count);
}

}  // namespace

extern "C" uint32_t DecodeVideoPayload(VeldPlaneSet* planes, uint8_t* block_map, int32_t block_columns,
                                       const uint8_t* payload, const uint8_t* payload_end,
                                       int32_t keyframe, VeldStreamBuffers* streams,
                                       uint32_t movie_flags, uint32_t header_flags) {
  (void)keyframe;  // key frames simply use no reference blocks
  if (!planes || !block_map || !streams || !payload || payload_end < payload) return 0;
  // Rounds up to whole 16-pixel cells: width 360 needs 23 columns. Both checks come before the set
  // switch, so a rejected call leaves Current unchanged.
  if (block_columns < (planes->LumaWidth + 15) / 16) return 0;
  if (planes->SetCount == 2) planes->Current ^= 1;
  const int cur = planes->SetCount == 2 ? (planes->Current & 1) : 0;
  VeldPlane* dst = planes->Sets[cur];
  // With two sets the one decoded last becomes the reference; with one set, dst and ref are the
  // same planes and decoding works in place.
  VeldPlane* ref = planes->Sets[planes->SetCount == 2 ? cur ^ 1 : cur];
  const int32_t lw = planes->LumaWidth, lh = planes->LumaHeight;
  const int32_t cw = planes->ChromaWidth, ch = planes->ChromaHeight;
  const bool gray = ((movie_flags | header_flags) & VELD_OPEN_LUMA_ONLY) != 0;

  const uint8_t* at = payload;
  if (header_flags & VELD_HEADER_ALPHA) {
    const uint32_t a = LoadLength(at, payload_end);
    // The length counts from the word itself: with a = 100 the alpha bits start at byte 4 and luma
    // at byte 100. It is applied even when alpha is not decoded.
    const uint8_t* next = Advance(at, a, payload_end);
    if ((movie_flags & VELD_OPEN_WITH_ALPHA) && dst[VELD_PLANE_ALPHA].Present &&
        dst[VELD_PLANE_ALPHA].Data && ref[VELD_PLANE_ALPHA].Data) {
      uint32_t unused;
      Plane(Advance(at, 4, payload_end), payload_end, dst[VELD_PLANE_ALPHA], ref[VELD_PLANE_ALPHA], lw, lh,
            block_map, block_columns, 1, streams, movie_flags, &unused);
    }
    at = next;
  }

  uint32_t luma_count = 0;
  const uint8_t* chroma;
  // This layout has no luma length word, so chroma starts where the luma bits ended.
  if (movie_flags & VELD_REV_OLDCODES) {
    chroma = Plane(at, payload_end, dst[VELD_PLANE_LUMA], ref[VELD_PLANE_LUMA], lw, lh, block_map,
                   block_columns, 1, streams, movie_flags, &luma_count);
  } else {
    const uint32_t l = LoadLength(at, payload_end);
    Plane(Advance(at, 4, payload_end), payload_end, dst[VELD_PLANE_LUMA], ref[VELD_PLANE_LUMA], lw, lh,
          block_map, block_columns, 1, streams, movie_flags, &luma_count);
    chroma = Advance(at, l, payload_end);
  }
  // Four 8x8 luma blocks cover one 16x16 area, so 40 skipped blocks count as 10.
  if (gray) return luma_count / 4;

  uint32_t count = 0;
  const uint8_t* next = Plane(chroma, payload_end, dst[VELD_PLANE_SLOT2], ref[VELD_PLANE_SLOT2], cw, ch,
                              block_map, block_columns, 2, streams, movie_flags, &count);
  // DecodePlane stores its count instead of adding to it, so the result is that of this last
  // plane.
  Plane(next, payload_end, dst[VELD_PLANE_SLOT3], ref[VELD_PLANE_SLOT3], cw, ch, block_map, block_columns, 2,
        streams, movie_flags, &count);
  return count;
}
