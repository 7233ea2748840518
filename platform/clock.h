// The library-wide monotonic millisecond clock.
#pragma once
#include <cstdint>

extern "C" {

// Milliseconds since the first call (which returns 0); never goes backwards.
uint32_t TOVTimerRead(void);

}

namespace veld::platform {

// Raw time sources behind TOVTimerRead: a high-resolution counter in nanoseconds and a
// coarse tick count in milliseconds. Tests install their own to drive the clock without
// sleeping; passing nulls restores the system clocks and restarts the clock at 0.
using ClockSource = uint64_t (*)(void);
void ClockSetSources(ClockSource fine_ns, ClockSource coarse_ms);

}  // namespace veld::platform
