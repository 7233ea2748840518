// Clock helpers shared by the frame-cycle entry points.
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"

namespace veld::timing {

// The library clock, never 0 (0 marks unset times).
uint32_t Now();
// Sets the clock's origin if it is unset: now, with all but the last decoded frame behind it.
void EnsureTimingBase(VeldMovie* m, uint32_t now);
// Adds the time since the end of the last decode to the blit total.
void CloseBlitTimer(VeldMovie* m, uint32_t now);
// Ends the measurement of the frame for the slowest-frame statistics.
void CloseFrameTimer(VeldMovie* m, uint32_t now);
// Milliseconds at which the next frame is due, relative to the timing base.
uint32_t DueMs(const VeldMovie* m);
void SetBusy(VeldMovie* m, int32_t busy);
void Feed(VeldMovie* m);
// Makes the copy step ask the frame cycle whether to skip a late blit (once per process).
void InstallCopyHooks();

}  // namespace veld::timing
