// Message boxes. With a display they are SDL message boxes; without one (no display, or
// SDL's dummy or offscreen video driver) the title and text go to standard error and the
// box answers with its default button.
#pragma once
#include <string>

namespace platform {

enum class BoxIcon { kInformation, kWarning, kError };
enum class BoxButtons { kOk, kYesNo };

// Shows the box, owned by `parent_window` (an SDL_Window*, may be null). Returns 1 for OK
// or Yes, 0 for No (and for a Yes/No box shown without a display).
int MessageBoxShow(void* parent_window, const std::string& title, const std::string& text,
                   BoxIcon icon, BoxButtons buttons = BoxButtons::kOk);

// True when boxes cannot be shown on a screen.
bool MessageBoxHeadless();

}  // namespace platform
