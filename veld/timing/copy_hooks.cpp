// Connects the frame cycle to the copy step: the blit-skip decision and the read top-up
// run at the start of every frame copy.
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"
#include <atomic>

#include "veld/convert/veld_convert.h"

namespace veld::timing {
namespace {

veld::convert::CopyDecision SkipHook(VeldMovie* m, uint32_t flags) {
  switch (VeldBlitSkipCheck(m, flags)) {
    case VELD_BLIT_SKIP:
      return veld::convert::kCopySkip;
    case VELD_BLIT_DRAW_LATE:
      return veld::convert::kCopyLate;
    default:
      return veld::convert::kCopyOnTime;
  }
}

void TopUpHook(VeldMovie* m, uint32_t) {
  if (!m->Preload) ReadTopUp(&m->Reader, m->PeakSpan);
}

std::atomic<bool> g_installed{false};

}  // namespace

void InstallCopyHooks() {
  if (g_installed.exchange(true)) return;
  veld::convert::SetCopyHooks(SkipHook, TopUpHook);
}

}  // namespace veld::timing
