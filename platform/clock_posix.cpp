// TOVTimerRead over CLOCK_MONOTONIC (the high-resolution counter) checked against
// CLOCK_MONOTONIC_COARSE (the tick count). When the fine counter jumps by more than
// 200 ms relative to the tick count, the difference goes into a drift term and the
// tick-based estimate is used; the result never moves backwards.
#include "platform/clock.h"

#include <ctime>
#include <mutex>

namespace {

uint64_t system_fine_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

uint64_t system_coarse_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return uint64_t(ts.tv_sec) * 1000ull + uint64_t(ts.tv_nsec) / 1000000ull;
}

struct ClockState {
  veld::platform::ClockSource fine = system_fine_ns;
  veld::platform::ClockSource coarse = system_coarse_ms;
  bool started = false;
  uint64_t first_fine = 0;
  uint32_t drift = 0;
  uint32_t last_tick = 0;
  uint32_t last_result = 0;
};

std::mutex g_lock;
ClockState g_clock;

}  // namespace

extern "C" uint32_t TOVTimerRead(void) {
  std::lock_guard<std::mutex> hold(g_lock);
  ClockState& c = g_clock;
  const uint32_t tick = uint32_t(c.coarse());
  if (!c.started) {
    c.started = true;
    c.first_fine = c.fine();
    c.drift = 0;
    c.last_tick = tick;
    c.last_result = 0;
    return 0;
  }
  // Unsigned 32-bit arithmetic: all differences wrap exactly like the millisecond counter.
  uint32_t t = uint32_t((c.fine() - c.first_fine) / 1000000ull) + c.drift;
  const uint32_t expected = tick + c.last_result - c.last_tick;
  const int32_t diff = int32_t(expected - t);
  if (diff > 200 || diff < -200) {
    c.drift += uint32_t(diff);
    t = expected;
  }
  if (t - c.last_result > 0xC0000000u) t = c.last_result;
  c.last_tick = tick;
  c.last_result = t;
  return t;
}

namespace veld::platform {

void ClockSetSources(ClockSource fine_ns, ClockSource coarse_ms) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_clock = ClockState{};
  if (fine_ns) g_clock.fine = fine_ns;
  if (coarse_ms) g_clock.coarse = coarse_ms;
}

}  // namespace veld::platform
