// Message boxes: SDL message boxes in window mode, questions and lines on the terminal
// otherwise.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

namespace ui {

enum class Icon { kInformation, kQuestion, kError };

struct BoxRequest {
  std::string title;
  std::string text;
  Icon icon = Icon::kInformation;
  std::vector<std::string> buttons;  // labels, left to right ("Yes", "No", "Cancel", "OK")
  int default_button = 0;            // index into buttons
  int escape_button = -1;            // index Escape answers with; -1: Escape does nothing
  SDL_Window* parent = nullptr;
};

// The index of the pressed button. Boxes closed without a button (window closed, or Ctrl-C
// on the terminal) answer -1; *interrupted tells Ctrl-C apart. A box with only an OK button
// is a line on stderr in terminal mode (answer 0).
int ShowBox(const BoxRequest& request, bool* interrupted = nullptr);

// Test hook: when set, answers every box instead of showing it.
using BoxHook = int (*)(const BoxRequest& request, void* user);
void SetBoxHook(BoxHook hook, void* user);

}  // namespace ui
