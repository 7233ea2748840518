/*
 * Polls SDL's event queue, sleeping briefly between tries, until an event or the deadline arrives.
 */
#include "platform/event_wait_sdl.h"

#include <algorithm>

namespace veld::platform {
namespace {

constexpr Uint64 kStepMs = 5;

}  // namespace

bool WaitEventPolling(SDL_Event* event, int timeout_ms) {
  if (SDL_PollEvent(event) == 1) return true;
  if (timeout_ms <= 0) return false;
  const Uint64 end = SDL_GetTicks64() + Uint64(timeout_ms);
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= end) return false;
    // The last sleep shrinks to the time left: 12 ms becomes 5, 5 and 2.
    SDL_Delay(Uint32(std::min(end - now, kStepMs)));
    if (SDL_PollEvent(event) == 1) return true;
  }
}

}  // namespace veld::platform
