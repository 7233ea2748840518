// The window registry and the pump.
#include "ui/events.h"

#include <map>
#include <mutex>
#include <vector>

namespace ui {
namespace {

struct Entry {
  EventHandler handler;
  void* user;
};

std::mutex g_lock;
std::map<uint32_t, Entry>& Windows() {
  static std::map<uint32_t, Entry> windows;
  return windows;
}
PumpHook g_hook = nullptr;
void* g_hook_user = nullptr;

uint32_t EventWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    default: break;
  }
  if (e.type == LibraryEventType()) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.user.data1));
  return 0;
}

void Deliver(uint32_t id, const SDL_Event& e) {
  Entry entry{nullptr, nullptr};
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Windows().find(id);
    if (it == Windows().end()) return;
    entry = it->second;
  }
  entry.handler(e, entry.user);  // outside the lock: handlers open boxes and close windows
}

}  // namespace

void RegisterWindow(uint32_t window_id, EventHandler handler, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  Windows()[window_id] = Entry{handler, user};
}

void UnregisterWindow(uint32_t window_id) {
  std::lock_guard<std::mutex> hold(g_lock);
  Windows().erase(window_id);
}

uint32_t LibraryEventType() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

void PostLibraryEvent(uint32_t window_id, int32_t code) {
  SDL_Event e{};
  e.type = LibraryEventType();
  e.user.code = code;
  e.user.data1 = reinterpret_cast<void*>(uintptr_t(window_id));
  SDL_PushEvent(&e);
}

void SetPumpHook(PumpHook hook, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_hook = hook;
  g_hook_user = user;
}

void PumpEvents(int wait_ms) {
  PumpHook hook;
  void* hook_user;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    hook = g_hook;
    hook_user = g_hook_user;
  }
  if (hook) hook(hook_user);
  SDL_Event e;
  bool got = wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) == 1 : SDL_PollEvent(&e) == 1;
  while (got) {
    const uint32_t id = EventWindow(e);
    if (id != 0) {
      Deliver(id, e);
    } else if (e.type == SDL_QUIT) {
      std::vector<uint32_t> ids;
      {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const auto& w : Windows()) ids.push_back(w.first);
      }
      for (uint32_t w : ids) Deliver(w, e);
    }
    got = SDL_PollEvent(&e) == 1;
  }
}

}  // namespace ui
