// A look inside the status window for tests.
#pragma once
#include <SDL.h>

#include <string>

namespace ui {

struct StatusView {
  bool open = false;      // a status window (or its terminal form) exists
  bool terminal = false;  // it is the terminal form
  bool visible = false;
  SDL_Window* window = nullptr;
  std::string text;
  std::string button;  // "&Cancel" or "&Done"
  SDL_Rect button_rect{};
  unsigned cancel_requests = 0;
  bool cancelled = false;
};
StatusView StatusLook();
// The cancelled flag otherwise stays set for the life of the process.
void StatusClearCancelledForTest();

// The status window's size and button place for a client area of w x h.
SDL_Rect StatusButtonRect(int w, int h);

}  // namespace ui
