// The library clock on a millisecond count the test moves by hand, so that timing tests
// never sleep.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace testsupport {

// What the clock reads, in milliseconds.
inline uint64_t g_fake_ms = 0;
inline uint64_t FakeFineClock() { return g_fake_ms * 1'000'000ull; }
inline uint64_t FakeCoarseClock() { return g_fake_ms; }

// TOVTimerRead follows g_fake_ms from `ms` on.
inline void UseFakeClock(uint64_t ms) {
  g_fake_ms = ms;
  veld::platform::ClockSetSources(FakeFineClock, FakeCoarseClock);
  TOVTimerRead();
}
inline void UseRealClock() { veld::platform::ClockSetSources(nullptr, nullptr); }

}  // namespace testsupport
