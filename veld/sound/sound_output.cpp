// A movie's sound output: feeding its tracks and switching their device output.
#include "veld/sound/client_lock.h"
#include "veld/sound/sound_feed.h"
#include "veld/sound/sound_movie.h"
#include "veld/sound/sound_output.h"

namespace veld::sound {

// Feeds a movie's playing tracks and switches their device output, both under the movie's sound
// client: VeldEnableSound holds it over the whole switch, while FeedTracks only tries it, so
// feeding skips a round instead of touching rings meanwhile.
void FeedMovie(VeldMovie* m) {
  if (m) FeedTracks(PlayingTracksOf(m), m->CurrentFrame);
}

}  // namespace veld::sound

extern "C" int32_t VeldEnableSound(VeldMovie* m, int32_t on) {
  if (!m || !m->PlayingCount) return 0;
  veld::sound::LockClient(&m->SoundClient);
  const bool was_started = m->SoundStarted != 0;
  bool any_on = false, clock_cleared = false;
  for (uint32_t i = 0; i < m->PlayingCount; ++i) {
    VeldSoundTrack* t = &m->Tracks[i];
    if (!t->SwitchOutput) continue;
    if (t->SwitchOutput(t, on)) {
      any_on = true;
      if (!clock_cleared) {
        // The clock restarts with the sound.
        clock_cleared = true;
        m->SoundStarted = 1;
        m->TimingBase = 0;
        m->LatenessOffset = 0;
        m->PausedElapsed = 0;
      }
    } else if (was_started) {
      // PrefillSilence only tops up what is missing, so old sound must go first for the ring to
      // hold nothing but silence.
      veld::sound::EmptyRing(t);
      if (!(m->CurrentFrame == 1 && m->DecodedFrame != 1)) veld::sound::PrefillSilence(t);
    }
  }
  if (!any_on && was_started) m->SoundStarted = 0;
  veld::sound::UnlockClient(&m->SoundClient);
  return any_on ? 1 : 0;
}
