// The movie-level copy: fills a conversion context from the movie and applies the frame
// cycle's skip decision and read top-up around the conversion.
#include <atomic>

#include "veld/convert/convert_context.h"
#include "veld/convert/veld_convert.h"
#include "veld/format/veld_movie.h"

namespace veld::convert {

namespace {

// A null hook is a valid state: without a skip hook the decision stays on time, and without a
// top-up hook no read is made before converting.
std::atomic<BlitSkipHook> g_skip{nullptr};
std::atomic<ReadTopUpHook> g_topUp{nullptr};

VeldConvertContext ContextOf(const VeldMovie* m) {
  VeldConvertContext c{};
  c.PlaneSet = m->PlaneSet;
  c.BlockMap = m->BlockMap;
  c.BlockColumns = int32_t(m->BlockColumns);
  c.FrameWidth = int32_t(m->FileWidth);
  c.FrameHeight = int32_t(m->FileHeight);
  c.OutWidth = m->OutWidth;
  c.OutHeight = m->OutHeight;
  c.EffectiveFlags = m->EffectiveFlags;
  c.DecodeCount = m->DecodeCount;
  c.FullCopyLimit = m->FullCopyLimit;
  return c;
}

}  // namespace

void SetCopyHooks(BlitSkipHook skip, ReadTopUpHook top_up) {
  g_skip.store(skip);
  g_topUp.store(top_up);
}

}  // namespace veld::convert

using namespace veld::convert;

extern "C" int32_t VeldConvertFrame(VeldMovie* movie, void* dst, int32_t pitch,
                                    int32_t dst_height, int32_t dx, int32_t dy, int32_t rx,
                                    int32_t ry, int32_t rw, int32_t rh, uint32_t flags) {
  if (!movie || !dst || !movie->PlaneSet) return 0;
  const VeldConvertContext ctx = ContextOf(movie);
  int32_t rect[4];
  // A skip mark on the movie returns 1 and converts nothing, even for an empty rectangle; an empty
  // rectangle without the mark returns 0.
  const int32_t skip_mark = movie->SkipThisBlit ? 1 : 0;
  if (!FrameRect(&ctx, rx, ry, rw, rh, rect) || skip_mark) return skip_mark;
  flags = CombineFlags(&ctx, flags);
  // Stored before the hooks run, so it also records the flags of a copy that the hook then skips.
  movie->LastCopyFlags = flags;

  CopyDecision decision = kCopyOnTime;
  if (BlitSkipHook skip = g_skip.load()) decision = skip(movie, flags);
  if (decision == kCopySkip) return 1;
  if (!(flags & VELD_COPY_NO_PREFILL))
    if (ReadTopUpHook top_up = g_topUp.load()) top_up(movie, flags);

  ConvertRect(&ctx, static_cast<uint8_t*>(dst), pitch, dst_height, dx, dy, rx, ry, rw, rh, flags);
  // A late copy is still converted in full but returns 1, as a skipped one does, so 1 does not
  // tell the caller that dst was left alone. The row count of ConvertRect is dropped.
  return decision == kCopyLate ? 1 : 0;
}

extern "C" int32_t VeldConvertWholeFrame(VeldMovie* movie, uint32_t flags, void* dst,
                                         int32_t pitch, int32_t dst_height, int32_t dx,
                                         int32_t dy) {
  if (!movie) return 0;
  // The rectangle is given in output units; FrameRect scales OutWidth by OutHeight back to exactly
  // the full frame.
  return VeldConvertFrame(movie, dst, pitch, dst_height, dx, dy, 0, 0, movie->OutWidth,
                          movie->OutHeight, flags);
}
