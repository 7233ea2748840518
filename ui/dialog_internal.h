// Parts of the worker dialog that tests look at.
#pragma once
#include <SDL.h>

#include <string>

namespace ui {

// Where a dialog of size dw x dh goes beside an owner window: centred over the owner when
// the owner is more than 1.5 times as wide, else starting 20 pixels left of its right edge;
// centred on it vertically; moved back onto the screen past the right or bottom edge.
SDL_Point PlaceBesideOwner(const SDL_Rect& owner, int dw, int dh, const SDL_Rect& screen);

struct DialogView {
  bool open = false;
  bool terminal = false;
  SDL_Window* window = nullptr;
  std::string title;
  std::string button;
  std::string text;
  SDL_Rect button_rect{};
};
DialogView DialogLook();

}  // namespace ui
