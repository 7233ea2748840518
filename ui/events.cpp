// The window registry and the pump.
#include "ui/events.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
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
uint32_t g_modal = 0;

constexpr int32_t kRunTasks = -1;
constexpr Uint64 kPollStepMs = 5;

// Work handed to the pumping thread.
struct Task {
  std::function<void()> fn;
  int state = 0;  // 0 waiting, 1 taken, 2 done
};
std::mutex g_task_lock;
std::condition_variable g_task_done;
std::deque<std::shared_ptr<Task>> g_tasks;
std::thread::id g_pump_thread;
bool g_pump_active = false;

// Claims a waiting task for the calling thread.
bool Claim(const std::shared_ptr<Task>& t) {
  if (t->state != 0) return false;
  t->state = 1;
  return true;
}

void RunTasks() {
  for (;;) {
    std::shared_ptr<Task> t;
    {
      std::lock_guard<std::mutex> hold(g_task_lock);
      while (!g_tasks.empty() && !t) {
        if (Claim(g_tasks.front())) t = g_tasks.front();
        g_tasks.pop_front();
      }
    }
    if (!t) return;
    t->fn();
    {
      std::lock_guard<std::mutex> hold(g_task_lock);
      t->state = 2;
    }
    g_task_done.notify_all();
  }
}

bool IsInput(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return true;
    case SDL_WINDOWEVENT: return e.window.event == SDL_WINDOWEVENT_CLOSE;
    default: return false;
  }
}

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
    if (g_modal != 0 && id != g_modal && IsInput(e)) return;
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

void BeginPumpThread() {
  std::lock_guard<std::mutex> hold(g_task_lock);
  g_pump_thread = std::this_thread::get_id();
  g_pump_active = true;
}

void EndPumpThread() {
  {
    std::lock_guard<std::mutex> hold(g_task_lock);
    g_pump_active = false;
  }
  g_task_done.notify_all();
}

void SetModalWindow(uint32_t window_id) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_modal = window_id;
}

void RunOnPumpThread(const std::function<void()>& fn) {
  auto task = std::make_shared<Task>();
  task->fn = fn;
  {
    std::unique_lock<std::mutex> hold(g_task_lock);
    if (!g_pump_active || g_pump_thread == std::this_thread::get_id()) {
      task->state = 1;
    } else {
      g_tasks.push_back(task);
    }
  }
  if (task->state == 1) {
    fn();
    return;
  }
  SDL_Event e{};
  e.type = LibraryEventType();
  e.user.code = kRunTasks;
  SDL_PushEvent(&e);
  std::unique_lock<std::mutex> hold(g_task_lock);
  while (task->state != 2) {
    g_task_done.wait_for(hold, std::chrono::milliseconds(50));
    // The pumping thread stopped (its window is gone): run the task here after all.
    if (task->state == 0 && !g_pump_active) {
      task->state = 1;
      hold.unlock();
      fn();
      return;
    }
  }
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
  RunTasks();
  SDL_Event e;
  // Waiting polls in short steps rather than blocking in SDL: a blocked wait makes SDL wake
  // it, for every event another thread pushes, with an X event sent to one of our windows
  // over a second connection, and a window destroyed while such an event is on its way
  // makes the X library end the process (BadWindow) when that connection closes.
  bool got = SDL_PollEvent(&e) == 1;
  if (!got && wait_ms > 0) {
    const Uint64 end = SDL_GetTicks64() + Uint64(wait_ms);
    for (;;) {
      const Uint64 now = SDL_GetTicks64();
      if (now >= end) break;
      SDL_Delay(Uint32(std::min<Uint64>(end - now, kPollStepMs)));
      if (SDL_PollEvent(&e) == 1) {
        got = true;
        break;
      }
    }
  }
  while (got) {
    const uint32_t id = EventWindow(e);
    if (e.type == LibraryEventType() && e.user.code == kRunTasks) {
      RunTasks();
    } else if (id != 0) {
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
