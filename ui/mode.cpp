// Choice between windows and the terminal, made from the environment on every call so that
// a tool (or a test) may change it between jobs.
#include "ui/mode.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace ui {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

bool Is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, value) == 0;
}

}  // namespace

Mode PreferredMode() {
  if (Is("TOVUTIL_UI", "window")) return Mode::kWindow;
  if (Is("TOVUTIL_UI", "terminal") || Is("TOVUTIL_UI", "unattended")) return Mode::kTerminal;
  if (Is("SDL_VIDEODRIVER", "dummy") || Is("SDL_VIDEODRIVER", "offscreen")) return Mode::kTerminal;
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") ? Mode::kWindow : Mode::kTerminal;
}

bool TerminalAttended() {
  return !Is("TOVUTIL_UI", "unattended") && isatty(STDIN_FILENO) == 1;
}

}  // namespace ui
