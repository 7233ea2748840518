// Advancing to the next frame, and recovering when a sound track's device ran dry: sound
// off, the read ring refilled, the clock restarted with the sound.
#include "veld/io/reader_atomic.h"
#include "veld/sound/client_lock.h"
#include "veld/sound/sound_feed.h"
#include "veld/sound/sound_movie.h"
#include "veld/sound/sound_output.h"
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"

namespace {

// Both client locks are held from sound off to sound on, the sound client taken first and released
// last.
void RecoverFromUnderrun(VeldMovie* m) {
  using veld::io::AtomicLoad;
  m->Underruns += 1;
  VeldReader* r = &m->Reader;
  veld::sound::LockClient(&m->SoundClient);
  veld::sound::LockClient(&r->ReadClient);
  VeldEnableSound(m, 0);
  if (!m->Preload && r->FillStep) {
    // Refills to 29/32 of the target: with a target of 3200 it stops at 2900 or more. A step that
    // returns 0 or less ends the loop.
    while (uint64_t(AtomicLoad(r->Fill)) * 32 < uint64_t(AtomicLoad(r->TargetFill)) * 29) {
      if (r->FillStep(r) <= 0) break;
    }
  }
  // Zero marks the clock as unset, so EnsureTimingBase can restart it later and the refill does
  // not count as lateness.
  m->TimingBase = 0;
  m->LatenessOffset = 0;
  m->PausedElapsed = 0;
  VeldEnableSound(m, 1);
  veld::sound::UnlockClient(&r->ReadClient);
  veld::sound::UnlockClient(&m->SoundClient);
}

}  // namespace

extern "C" void VeldAdvanceFrame(VeldMovie* m) {
  using namespace veld::timing;
  if (!m) return;
  m->SkipThisBlit = 0;
  veld::io::SetBusy(&m->Reader, 1);
  if (veld::sound::TakeUnderruns(veld::sound::PlayingTracksOf(m), m->CurrentFrame)) RecoverFromUnderrun(m);
  veld::io::SetBusy(&m->Reader, 1);
  Feed(m);
  // Closed before the load, so that reading the next frame is not counted as blit time.
  CloseBlitTimer(m, Now());
  const int32_t next = m->CurrentFrame < 1 || uint32_t(m->CurrentFrame) >= m->FrameCount ? 1 : m->CurrentFrame + 1;
  VeldLoadFrameData(m, next);
  veld::io::SetBusy(&m->Reader, 0);
}
