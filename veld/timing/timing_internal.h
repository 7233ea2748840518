// Clock helpers shared by the frame-cycle entry points.
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"
#include "veld/io/reader_atomic.h"

namespace veld::timing {

// The library clock, never 0 (0 marks unset times).
uint32_t Now();
// Sets the clock's origin if it is unset: now, with all but the last decoded frame behind it.
void EnsureTimingBase(VeldMovie* m, uint32_t now);
// Adds the time since the end of the last decode to the blit total.
void CloseBlitTimer(VeldMovie* m, uint32_t now);
// Ends the measurement of the frame for the slowest-frame statistics.
void CloseFrameTimer(VeldMovie* m, uint32_t now);
// Milliseconds after the timing base at which the next frame is due: so many frames decoded
// since the clock's first frame, at the rate rate_num / rate_den (0 when the rate is 0).
uint32_t DueMs(uint32_t frames_since_base, uint32_t rate_num, uint32_t rate_den);
// The fill the read ring is kept at during playback: its target fill, but no more than the
// movie's peak one-second span.
inline uint32_t PlaybackFillLimit(const VeldReader* reader, uint32_t peak_span) {
  const uint32_t target = veld::io::AtomicLoad(reader->TargetFill);
  return peak_span < target ? peak_span : target;
}
// Hands decoded sound to the devices when the movie plays tracks.
void Feed(VeldMovie* m);
// Makes the copy step ask the frame cycle whether to skip a late blit (once per process).
void InstallCopyHooks();

}  // namespace veld::timing
