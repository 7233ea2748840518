/*
 * Allocates zeroed plane sets and stream buffers and releases them again. Both allocators clear
 * the whole struct before taking memory, so on a failure halfway the matching free function can
 * walk every slot, the unfilled ones being null. The same clearing drops old pointers, so a struct
 * still holding memory must be freed before it is allocated again.
 */
#include "veld/video/plane_alloc.h"

#include <cstdlib>
#include <cstring>

#include "veld/video/video_decoder.h"

namespace veld::video {

bool PlaneSetAlloc(VeldPlaneSet* set, int32_t width, int32_t height, int32_t set_count, bool alpha) {
  std::memset(set, 0, sizeof(*set));
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536 || set_count < 1 || set_count > 2)
    return false;
  set->SetCount = set_count;
  set->LumaWidth = (width + 7) & ~7;
  set->LumaHeight = (height + 7) & ~7;
  // Halves rounding up, then pads to whole 8-sample blocks: width 17 gives 9, then 16, while luma
  // gets 24.
  set->ChromaWidth = ((width + 1) / 2 + 7) & ~7;
  set->ChromaHeight = ((height + 1) / 2 + 7) & ~7;
  set->Current = 0;
  for (int s = 0; s < set_count; ++s) {
    for (int k = 0; k < 4; ++k) {
      // A skipped alpha plane keeps null Data and Present 0 from the memset.
      if (k == VELD_PLANE_ALPHA && !alpha) continue;
      bool luma = k == VELD_PLANE_LUMA || k == VELD_PLANE_ALPHA;
      int32_t w = luma ? set->LumaWidth : set->ChromaWidth;
      int32_t h = luma ? set->LumaHeight : set->ChromaHeight;
      VeldPlane& p = set->Sets[s][k];
      p.Data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 1));
      if (!p.Data) {
        PlaneSetFree(set);
        return false;
      }
      p.Present = 1;
      p.Pitch = w;
    }
  }
  return true;
}

void PlaneSetFree(VeldPlaneSet* set) {
  for (auto& s : set->Sets)
    for (auto& p : s) {
      // Freeing null does nothing, so absent planes and repeated calls are fine; sizes and Pitch
      // keep their values.
      std::free(p.Data);
      p.Data = nullptr;
      p.Present = 0;
    }
}

bool StreamBuffersAlloc(VeldStreamBuffers* buffers, int32_t out_width) {
  std::memset(buffers, 0, sizeof(*buffers));
  StreamBufferSizes(out_width, buffers->Size);
  for (int i = 0; i < VELD_STREAM_COUNT; ++i) {
    buffers->Buffer[i] = static_cast<uint8_t*>(std::calloc(buffers->Size[i], 1));
    if (!buffers->Buffer[i]) {
      StreamBuffersFree(buffers);
      return false;
    }
  }
  return true;
}

void StreamBuffersFree(VeldStreamBuffers* buffers) {
  for (int i = 0; i < VELD_STREAM_COUNT; ++i) {
    std::free(buffers->Buffer[i]);
    buffers->Buffer[i] = nullptr;
  }
}

}  // namespace veld::video
