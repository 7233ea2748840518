// Skipping the blit of a late frame: with sound playing, a frame more than the lateness
// limit behind is not drawn, except every fourth one in a row; with the draw-late flag it
// is drawn and reported late.
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"

extern "C" int32_t VeldBlitSkipCheck(VeldMovie* m, uint32_t copy_flags) {
  using namespace veld::timing;
  if (!m) return VELD_BLIT_DRAW;
  if (m->SkipThisBlit) return VELD_BLIT_SKIP;
  if (!m->PlayingCount || !m->RateNum || m->PauseState) return VELD_BLIT_DRAW;
  const uint32_t now = Now();
  EnsureTimingBase(m, now);
  const uint32_t due = DueMs(m->FramesDecoded - m->BaseFrame, m->RateNum, m->RateDen);
  const uint32_t elapsed = now - m->LatenessOffset - m->TimingBase;
  if (elapsed >= due && elapsed - due > m->LatenessLimit) {
    if (++m->LateCount > 3) {
      m->LateCount = 0;
      m->BlitSkipState = 0;
      return VELD_BLIT_DRAW;
    }
    if ((copy_flags | m->EffectiveFlags) & VELD_OPEN_DRAW_LATE) {
      m->BlitSkipState = 0;
      return VELD_BLIT_DRAW_LATE;
    }
    m->SkipThisBlit = 1;
    m->BlitSkipState = 1;
    m->BlitsSkipped += 1;
    veld::io::SetBusy(&m->Reader, 0);
    return VELD_BLIT_SKIP;
  }
  if (elapsed >= due) m->LateCount = 0;
  m->BlitSkipState = 0;
  return VELD_BLIT_DRAW;
}
