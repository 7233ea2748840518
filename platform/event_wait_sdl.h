// Waiting for the next SDL event without SDL's blocking wait. A thread blocked in SDL's
// wait is woken, whenever another thread adds an event (in the player: the sound system's
// device notices), by an X message sent to one of our windows over a second display
// connection; a window destroyed while that message is on its way makes the X library end
// the process (BadWindow) when the connection closes. Polling never asks for a wake-up.
#pragma once
#include <SDL.h>

namespace veld::platform {

// The next event, waiting up to `timeout_ms` for one in steps of a few milliseconds; false
// when none came.
bool WaitEventPolling(SDL_Event* event, int timeout_ms);

}  // namespace veld::platform
