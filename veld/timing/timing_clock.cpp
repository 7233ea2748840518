// Clock helpers: timing base, blit and frame timers, the due time of the next frame.
#include "platform/clock.h"
#include "veld/timing/timing_internal.h"

namespace veld::timing {

uint32_t Now() {
  const uint32_t now = TOVTimerRead();
  return now ? now : 1;
}

void EnsureTimingBase(VeldMovie* m, uint32_t now) {
  if (m->TimingBase) return;
  m->TimingBase = now;
  m->BaseFrame = m->FramesDecoded - 1;
  m->PausedElapsed = 0;
}

void CloseBlitTimer(VeldMovie* m, uint32_t now) {
  if (!m->DecodeEnd) return;
  m->BlitMs += now - m->DecodeEnd;
  m->DecodeEnd = 0;
}

void CloseFrameTimer(VeldMovie* m, uint32_t now) {
  if (!m->FrameTimer) return;
  const uint32_t d = now - m->FrameTimer;
  // The frame measured is the one decoded last (the current frame may have moved on).
  const uint32_t frame = uint32_t(m->DecodedFrame);
  if (d > m->SlowestMs) {
    m->SecondSlowestMs = m->SlowestMs;
    m->SecondSlowestFrame = m->SlowestFrame;
    m->SlowestMs = d;
    m->SlowestFrame = frame;
  } else if (d > m->SecondSlowestMs) {
    m->SecondSlowestMs = d;
    m->SecondSlowestFrame = frame;
  }
  m->FrameTimer = 0;
}

uint32_t DueMs(uint32_t frames_since_base, uint32_t rate_num, uint32_t rate_den) {
  if (!rate_num) return 0;
  return uint32_t(uint64_t(frames_since_base) * 1000u * rate_den / rate_num);
}

void Feed(VeldMovie* m) {
  if (m->PlayingCount) VeldFeedSound(m);
}

}  // namespace veld::timing
