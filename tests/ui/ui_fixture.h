// Shared pieces of the window tests on SDL's dummy video driver: scripted message boxes,
// synthetic input, and an owner window that records the blocks it is sent.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/copydata_receivers.h"
#include "ui/box.h"
#include "ui/events.h"
#include "ui/status_internal.h"

namespace uitest {

struct Boxes {
  std::vector<ui::BoxRequest> seen;
  std::deque<int> answers;  // button indexes; an empty queue answers with the default
};

inline int AnswerBox(const ui::BoxRequest& r, void* user) {
  auto* b = static_cast<Boxes*>(user);
  b->seen.push_back(r);
  if (b->answers.empty()) return r.default_button;
  const int a = b->answers.front();
  b->answers.pop_front();
  return a;
}

struct Block {
  uintptr_t sender, tag;
  std::string data;
};

inline intptr_t Receive(void*, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data, void* user) {
  static_cast<std::vector<Block>*>(user)->push_back(
      Block{sender, tag, data ? std::string(static_cast<const char*>(data), size) : std::string()});
  return 1;
}

inline void Push(SDL_Event e) { SDL_PushEvent(&e); }

inline void Click(SDL_Window* w, const SDL_Rect& r) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(w);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = r.x + r.w / 2;
  e.button.y = r.y + r.h / 2;
  Push(e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  Push(e);
}

inline void Key(SDL_Window* w, SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(w);
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = k;
  Push(e);
}

inline void WindowEvent(SDL_Window* w, SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(w);
  e.window.event = Uint8(id);
  Push(e);
}

// Windows on the dummy driver, boxes answered by the script, a clean cancelled flag.
struct WindowTest {
  Boxes boxes;
  std::vector<Block> blocks;
  int owner = 0;
  void Begin() {
    setenv("TOVUTIL_UI", "window", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ui::SetBoxHook(AnswerBox, &boxes);
    veld::platform::CopyDataRegister(&owner, Receive, &blocks);
    ui::StatusClearCancelledForTest();
  }
  void End() {
    ui::SetPumpHook(nullptr, nullptr);
    ui::SetBoxHook(nullptr, nullptr);
    veld::platform::CopyDataRegister(&owner, nullptr, nullptr);
    ui::StatusClearCancelledForTest();
    unsetenv("TOVUTIL_UI");
  }
};

}  // namespace uitest
