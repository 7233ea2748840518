// Pausing freezes the clock; resuming shifts it by the length of the pause.
#include "veld/sound/client_lock.h"
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"

extern "C" int32_t VeldSetPause(VeldMovie* m, int32_t pause) {
  using namespace veld::timing;
  if (!m) return 0;
  const uint32_t now = Now();
  CloseBlitTimer(m, now);
  CloseFrameTimer(m, now);
  const int32_t was = m->PauseState;
  pause = pause ? 1 : 0;
  if (pause && !was) m->PausedElapsed = m->TimingBase ? now - m->TimingBase : 0;
  m->PauseState = pause;
  // The sound thread may be feeding the same devices: hold them under the sound client.
  veld::sound::LockClient(&m->SoundClient);
  for (uint32_t i = 0; i < m->PlayingCount; ++i) {
    VeldSoundTrack* t = &m->Tracks[i];
    if (t->Hold) t->Hold(t, pause);
  }
  veld::sound::UnlockClient(&m->SoundClient);
  if (m->FramesDecoded && m->PlayingCount) Feed(m);
  if (!pause && was) {
    const uint32_t base = Now() - m->PausedElapsed;
    m->TimingBase = base ? base : 1;
  }
  return pause;
}
