// Where the progress and message windows appear: SDL windows, or the terminal.
#pragma once

namespace ui {

enum class Mode { kWindow, kTerminal };

// TOVUTIL_UI=window or =terminal chooses; otherwise windows when DISPLAY or WAYLAND_DISPLAY
// is set and SDL_VIDEODRIVER names no headless driver.
Mode PreferredMode();
// True when terminal questions can be answered: standard input is a terminal and
// TOVUTIL_UI is not "unattended".
bool TerminalAttended();

}  // namespace ui
