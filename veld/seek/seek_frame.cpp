// Seeking: reload from the keyframe (or a second earlier when sound plays, with video off
// until the keyframe) and run the frame cycle up to the target, so that the caller's next
// decode gives the target's picture and the tracks' rings hold the sound leading up to it.
#include "veld/io/reader_atomic.h"
#include "veld/seek/veld_seek.h"
#include "veld/sound/client_lock.h"
#include "veld/sound/sound_output.h"
#include "veld/timing/timing.h"

namespace {

// One second of frames at the rate in effect, rounded up.
int32_t FramesPerSecondCeil(uint32_t rate_num, uint32_t rate_den) {
  if (!rate_num || !rate_den) return 0;
  const uint64_t f = (uint64_t{rate_num} + rate_den - 1) / rate_den;
  return f > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(f);
}

// Decodes the current frame and keeps its changed areas for the next copy.
bool DecodeStep(VeldMovie* m) {
  const bool ok = VeldDecodeFrame(m) == 0;
  m->BlitSkipState = 1;
  veld::io::SetBusy(&m->Reader, 1);
  return ok;
}

}  // namespace

extern "C" void VeldSeekFrame(VeldMovie* m, int32_t n, uint32_t flags) {
  if (!m || !m->FrameCount || !m->FrameIndex) return;
  if (n < 1) n = 1;
  if (uint32_t(n) > m->FrameCount) n = int32_t(m->FrameCount);
  veld::io::SetBusy(&m->Reader, 1);

  int32_t p = n;
  if (!(flags & VELD_SEEK_NO_SOUND) && m->PlayingCount) {
    p = n - FramesPerSecondCeil(m->RateNum, m->RateDen);
    if (p < 1) p = 1;
  }
  const int32_t cur = m->CurrentFrame;
  if (n == cur) {
    veld::io::SetBusy(&m->Reader, 0);
    return;
  }
  if ((flags & (VELD_SEEK_FROM_TARGET | VELD_SEEK_NO_SOUND)) == (VELD_SEEK_FROM_TARGET | VELD_SEEK_NO_SOUND)) {
    VeldLoadFrameData(m, n);
    veld::io::SetBusy(&m->Reader, 0);
    return;
  }

  const int32_t k = (flags & VELD_SEEK_FROM_TARGET) ? n : VeldFindKeyframe(m, n, VELD_KEY_PREVIOUS);
  bool video_off = k > p;  // the pre-roll starts before the keyframe: sound only until then
  if (!video_off) p = k;
  const bool reload = cur < 1 || n < cur || p > cur;
  // Continuing from a current frame at or past the keyframe: its picture is already right,
  // so the frames up to the target need their video.
  if (!reload && cur >= k) video_off = false;
  if (reload) {
    VeldLoadFrameData(m, p);
    if (p == n) {
      veld::io::SetBusy(&m->Reader, 0);
      return;
    }
  }

  veld::sound::LockClient(&m->SoundClient);
  const bool sound_was_on = m->SoundStarted != 0;
  if (sound_was_on) VeldEnableSound(m, 0);
  const int32_t video_was = m->VideoEnabled;
  if (video_off) m->VideoEnabled = 0;

  bool ok = true;
  if (m->CurrentFrame != m->DecodedFrame) ok = DecodeStep(m);
  while (ok) {
    VeldAdvanceFrame(m);
    veld::io::SetBusy(&m->Reader, 1);
    if (m->CurrentFrame == n) break;
    if (video_off && m->CurrentFrame == k) {
      m->VideoEnabled = video_was;
      video_off = false;
    }
    ok = DecodeStep(m);
  }
  // A read failure stops the run where it happened; the caller's decode reports it.

  m->TimingBase = 0;
  m->BaseFrame = 0;
  if (video_off) m->VideoEnabled = video_was;
  veld::sound::UnlockClient(&m->SoundClient);
  if (sound_was_on) VeldEnableSound(m, 1);
  veld::io::SetBusy(&m->Reader, 0);
}
