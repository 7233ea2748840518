/*
 * Assembles one frame's video payload from its planes in a fixed order: alpha if the header has
 * it, then luma, then the two chroma planes unless the movie is grayscale. The plane writer codes
 * each plane and updates the matching model plane on the way. All planes share one block map,
 * cleared at the start of the frame, so blocks marked by an earlier plane affect the count taken
 * in later ones.
 */
#include "veld/enc/payload_writer.h"

#include <cstring>

#include "util/endian.h"

namespace veld::enc {

namespace {

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t v) { veld::StoreLE32(out.data() + at, v); }

bool WritePlaneBytes(std::vector<uint8_t>& out, const EncBlock* blocks, int32_t w, int32_t h, VeldPlane& d,
                     const VeldPlane& r, uint8_t* map, int32_t stride, int32_t step,
                     const uint32_t sizes[VELD_STREAM_COUNT], uint32_t flags, const EncPlaneOptions& opt,
                     uint32_t* count, std::vector<uint8_t>* scratch) {
  BitWriter bw;
  uint8_t* dst = d.Data;
  const uint8_t* ref = r.Data;
  // The coded bits do not depend on the reference samples, so a zeroed reference is enough here.
  // The first half of the scratch buffer is the destination and the second half the reference,
  // both with pitch w.
  if (!dst) {  // no model plane: write into scratch planes
    scratch->assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 2, 0);
    dst = scratch->data();
    ref = scratch->data() + static_cast<size_t>(w) * static_cast<size_t>(h);
  }
  if (!EncWritePlane(bw, blocks, w, h, dst, ref, d.Data ? d.Pitch : w, map, stride, step, sizes, flags, opt,
                     count))
    return false;
  std::vector<uint8_t> bytes = bw.Bytes();
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

}  // namespace

std::vector<EncBlock> EncUniformBlocks(int32_t blocks, uint8_t type) {
  std::vector<EncBlock> v(static_cast<size_t>(blocks > 0 ? blocks : 0));
  for (auto& b : v) b.type = type;
  return v;
}

namespace {

bool WritePayload(std::vector<uint8_t>& out, VeldPlaneSet* model, uint8_t* map, int32_t block_columns,
                  const EncFrame& frame, const uint32_t stream_sizes[VELD_STREAM_COUNT], uint32_t movie_flags,
                  uint32_t header_flags, const EncPlaneOptions& options, uint32_t* out_count) {
  const int32_t lw = model->LumaWidth, lh = model->LumaHeight;
  const int32_t cw = model->ChromaWidth, ch = model->ChromaHeight;
  std::memset(map, 0, static_cast<size_t>(block_columns) * static_cast<size_t>((lh + 15) / 16));
  // The sets swap roles before anything is written: the previous picture becomes the reference and
  // the older one is overwritten. With one set, dst and ref are the same planes.
  if (model->SetCount == 2) model->Current ^= 1;
  const int cur = model->SetCount == 2 ? (model->Current & 1) : 0;
  VeldPlane* dst = model->Sets[cur];
  VeldPlane* ref = model->Sets[model->SetCount == 2 ? cur ^ 1 : cur];
  const bool gray = ((movie_flags | header_flags) & VELD_OPEN_LUMA_ONLY) != 0;
  std::vector<uint8_t> scratch;
  EncPlaneOptions opt = options;
  uint32_t count = 0;

  if (header_flags & VELD_HEADER_ALPHA) {
    size_t at = out.size();
    out.resize(at + 4);
    std::vector<EncBlock> none;
    const EncBlock* alpha = frame.alpha;
    if (!alpha) {
      none = EncUniformBlocks((lw / 8) * (lh / 8), 10);
      alpha = none.data();
    }
    // The decoder updates its alpha plane only when it decodes alpha; mirror that.
    VeldPlane a = dst[VELD_PLANE_ALPHA];
    VeldPlane ra = ref[VELD_PLANE_ALPHA];
    bool decoded = (movie_flags & VELD_OPEN_WITH_ALPHA) && a.Present && a.Data;
    std::vector<uint8_t> map_copy;
    // Undecoded alpha is still coded into the payload, but it must not touch the model or the
    // shared map. Its marks go to a copy, otherwise they would lower the skip count of the later
    // planes.
    if (!decoded) {
      a.Data = nullptr;
      map_copy.assign(map, map + static_cast<size_t>(block_columns) * static_cast<size_t>((lh + 15) / 16));
    }
    if (!WritePlaneBytes(out, alpha, lw, lh, a, ra, decoded ? map : map_copy.data(), block_columns, 1,
                         stream_sizes, movie_flags, opt, &count, &scratch))
      return false;
    // The length includes its own four bytes: 100 bytes of plane data store 104.
    PutWord(out, at, static_cast<uint32_t>(out.size() - at));
    if (opt.seed) opt.seed += 101;
  }

  size_t luma_at = out.size();
  if (!(movie_flags & VELD_REV_OLDCODES)) out.resize(luma_at + 4);
  uint32_t luma_count = 0;
  if (!WritePlaneBytes(out, frame.luma, lw, lh, dst[VELD_PLANE_LUMA], ref[VELD_PLANE_LUMA], map, block_columns, 1,
                       stream_sizes, movie_flags, opt, &luma_count, &scratch))
    return false;
  if (!(movie_flags & VELD_REV_OLDCODES)) PutWord(out, luma_at, static_cast<uint32_t>(out.size() - luma_at));
  if (gray) {
    // Four 8x8 luma blocks make one 16x16 cell, so a skipped 640x480 frame counts 4800 blocks and
    // returns 1200.
    if (out_count) *out_count = luma_count / 4;
    return true;
  }
  if (opt.seed) opt.seed += 101;
  if (!WritePlaneBytes(out, frame.slot2, cw, ch, dst[VELD_PLANE_SLOT2], ref[VELD_PLANE_SLOT2], map, block_columns, 2,
                       stream_sizes, movie_flags, opt, &count, &scratch))
    return false;
  if (opt.seed) opt.seed += 101;
  if (!WritePlaneBytes(out, frame.slot3, cw, ch, dst[VELD_PLANE_SLOT3], ref[VELD_PLANE_SLOT3], map, block_columns, 2,
                       stream_sizes, movie_flags, opt, &count, &scratch))
    return false;
  // Each plane overwrites count, so the value returned is that of slot3, taken after the earlier
  // planes marked the map.
  if (out_count) *out_count = count;
  return true;
}

}  // namespace

bool EncWriteVideoPayload(std::vector<uint8_t>& out, VeldPlaneSet* model, uint8_t* map,
                          int32_t block_columns, const EncFrame& frame,
                          const uint32_t stream_sizes[VELD_STREAM_COUNT], uint32_t movie_flags,
                          uint32_t header_flags, const EncPlaneOptions& options, uint32_t* out_count) {
  const size_t start = out.size();
  if (WritePayload(out, model, map, block_columns, frame, stream_sizes, movie_flags, header_flags, options, out_count))
    return true;
  // Dropping the partial payload restores out only; the model has already flipped and may be
  // partly drawn.
  out.resize(start);
  return false;
}

}  // namespace veld::enc
