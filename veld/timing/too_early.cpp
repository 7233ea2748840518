// When the next frame is due. The clock runs from the timing base; a frame found more than
// the lateness limit behind makes the clock restart (without sound) or be held back by a
// lateness offset that is paid back a little at each due frame (with sound), so that the
// video catches up with the sound smoothly.
#include "veld/io/reader_atomic.h"
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"

extern "C" int32_t VeldTooEarly(VeldMovie* m) {
  using namespace veld::timing;
  using veld::io::AtomicLoad;
  if (!m) return 0;
  if (m->FramesDecoded == 0 && !m->PauseState) return 0;
  if (m->ReadFailed) return 0;
  uint32_t now = Now();
  EnsureTimingBase(m, now);
  Feed(m);
  now = Now();
  CloseBlitTimer(m, now);
  CloseFrameTimer(m, now);
  if (!m->PauseState && (m->PlayingCount == 0 || m->SoundStarted)) {
    if (m->RateNum == 0) return 0;
    const uint32_t due = DueMs(m->FramesDecoded - m->BaseFrame, m->RateNum, m->RateDen);
    const uint32_t elapsed = now - m->LatenessOffset - m->TimingBase;
    if (int32_t(elapsed) >= int32_t(due)) {
      const uint32_t late = elapsed - due;
      if (late > m->LatenessLimit) {
        if (m->PlayingCount == 0) {
          m->TimingBase = now;
          m->BaseFrame = m->FramesDecoded - 1;
          m->PausedElapsed = 0;
        } else {
          // Held back by the whole lateness (on top of what is still being paid back).
          m->LatenessOffset += late;
          m->Payback = uint32_t(uint64_t(m->LatenessOffset) * m->RateDen / m->RateNum);
        }
      }
      m->LatenessOffset = m->LatenessOffset > m->Payback ? m->LatenessOffset - m->Payback : 0;
      return 0;
    }
  }
  if (m->Preload) return 1;
  VeldReader* r = &m->Reader;
  if (!r->FillStep) return 1;
  const uint32_t limit = PlaybackFillLimit(r, m->PeakSpan);
  const bool background = !(m->EffectiveFlags & VELD_OPEN_NO_BG_READ);
  if (background && AtomicLoad(r->Fill) >= limit / 2) return 1;
  r->FillStep(r);  // one chunk if the read client is free at once
  return 1;
}
