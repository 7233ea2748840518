// Message boxes. With a display, a box is a small window of this process drawn with the
// built-in font and centred on its owner window (or on the screen when the owner is not
// shown); it waits for a click or a key, and closes at once when the program receives a
// stop signal (platform/stop_signal.h). Without a display (no display, SDL's dummy or
// offscreen video driver), or in unattended mode, the title and text go to standard error
// and the box answers with its default button at once.
#pragma once
#include <string>
#include <vector>

namespace veld::platform {

enum class BoxIcon { kInformation, kWarning, kError };
enum class BoxButtons { kOk, kYesNo };

// The environment variable that asks for unattended mode (any value but "" and "0").
inline constexpr char kUnattendedVariable[] = "VELD_UNATTENDED";

// Shows the box, owned by `parent_window` (an SDL_Window*, may be null). Returns 1 for OK
// or Yes, 0 for No; a Yes/No box answers No when it is not shown on a screen or is closed
// by a stop signal.
int MessageBoxShow(void* parent_window, const std::string& title, const std::string& text,
                   BoxIcon icon, BoxButtons buttons = BoxButtons::kOk);

// True when boxes are not shown on a screen (no display, or unattended mode).
bool MessageBoxHeadless();
bool MessageBoxUnattended();

// The lines of a box's text as drawn: tabs expanded to the next multiple of 8 columns,
// carriage returns dropped.
std::vector<std::string> MessageBoxLines(const std::string& text);

// Where a box of width x height goes: centred on the owner's rectangle when it is shown,
// else on the screen's, and moved inside the screen where it would stick out.
struct BoxRect {
  int x, y, w, h;
};
BoxRect MessageBoxPlace(int width, int height, const BoxRect* owner, const BoxRect& screen);

}  // namespace veld::platform
