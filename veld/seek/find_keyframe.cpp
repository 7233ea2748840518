// Keyframe search over the frame index: bit 0 of entry n - 1 marks frame n as a keyframe.
#include "veld/format/veld_file.h"
#include "veld/seek/veld_seek.h"

namespace {

bool IsKey(const VeldMovie* m, int32_t n) { return veld::IndexIsKey(m->FrameIndex[n - 1]); }

}  // namespace

extern "C" int32_t VeldFindKeyframe(VeldMovie* m, int32_t n, uint32_t mode) {
  if (!m || !m->FrameIndex || n < 1 || uint32_t(n) > m->FrameCount) return 0;
  const int32_t last = int32_t(m->FrameCount);
  if (!(mode & VELD_KEY_NOT_SELF) && IsKey(m, n)) return n;
  switch (mode & 0x7Fu) {
    case VELD_KEY_PREVIOUS:
      if (n == 1) return 0;
      for (int32_t f = n - 1; f >= 2; --f)
        if (IsKey(m, f)) return f;
      return 1;  // the first frame always starts the movie's picture
    case VELD_KEY_NEXT:
      for (int32_t f = n + 1; f <= last; ++f)
        if (IsKey(m, f)) return f;
      return 0;
    case VELD_KEY_NEAREST:
      for (int32_t d = 1; n - d >= 1 || n + d <= last; ++d) {
        if (n - d >= 1 && IsKey(m, n - d)) return n - d;
        if (n + d <= last && IsKey(m, n + d)) return n + d;
      }
      return 0;
    default:
      return 0;
  }
}
