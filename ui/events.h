// Event routing for the library's windows: each window registers a handler under its SDL
// window id; one pump hands every pending event to the window it belongs to.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>

namespace ui {

using EventHandler = void (*)(const SDL_Event& event, void* user);

// Window events, mouse and keys go to the window with the event's id; events that belong
// to no window (the quit request) go to every registered window.
void RegisterWindow(uint32_t window_id, EventHandler handler, void* user);
void UnregisterWindow(uint32_t window_id);

// Handles every pending event; when none is pending waits up to wait_ms for one.
void PumpEvents(int wait_ms);

// An event type of the library's own: pushing one (from any thread) wakes a waiting pump.
// code carries the meaning; windowID in data1 (as an integer) says whose it is.
uint32_t LibraryEventType();
void PostLibraryEvent(uint32_t window_id, int32_t code);

// While a modal window is up, input for the library's other windows is dropped (they are
// still drawn). 0 ends it.
void SetModalWindow(uint32_t window_id);

// The calling thread runs the windows from now on (until EndPumpThread) while other
// threads may want work done on it.
void BeginPumpThread();
void EndPumpThread();
// Runs `fn` on the thread between BeginPumpThread and EndPumpThread, waiting for it; runs it
// directly when called on that thread or when there is none (or it ends before taking it).
void RunOnPumpThread(const std::function<void()>& fn);

// Test hook: called at the start of every pump on the pumping thread.
using PumpHook = void (*)(void* user);
void SetPumpHook(PumpHook hook, void* user);

}  // namespace ui
