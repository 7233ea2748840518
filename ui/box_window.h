// Message boxes drawn with the library's own windows, for displays where SDL's boxes cannot
// be shown (they need a desktop dialog program or the X server's core fonts).
#pragma once
#include "ui/box.h"

namespace ui {

// Shows the box and waits for an answer: the index of the pressed button, or -1 when the
// box was closed. *failed when no window (or no font) was available. Call on the thread
// that pumps the library's windows.
int ShowDrawnBox(const BoxRequest& request, bool* failed);

// For tests: the open drawn box (null when none), its button rectangles.
SDL_Window* DrawnBoxWindow();
SDL_Rect DrawnBoxButton(int index);

}  // namespace ui
