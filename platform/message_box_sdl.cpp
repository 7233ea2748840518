/*
 * Each request first passes a headless check, which picks between an SDL message box and a plain
 * print to standard error. SDL refusing to show the box leads to the same print, so the text is
 * not lost with the display. Both of these paths answer 1 for an OK box and 0 for a Yes/No box,
 * without waiting for anyone.
 */
#include "platform/message_box_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool IsHeadlessDriver(const char* name) {
  return name != nullptr && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

void WriteToStandardError(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "[%s]\n%s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

bool MessageBoxHeadless() {
  // Once video runs, the driver in use decides and the environment is ignored. Before that, the
  // variables SDL would consult are the only evidence.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset; either display variable with content is enough to try a
  // real box.
  return (x == nullptr || *x == '\0') && (w == nullptr || *w == '\0');
}

int MessageBoxShow(void* parent_window, const std::string& title, const std::string& text,
                   BoxIcon icon, BoxButtons buttons) {
  const bool yes_no = (buttons == BoxButtons::kYesNo);
  if (MessageBoxHeadless()) {
    WriteToStandardError(title, text);
    return yes_no ? 0 : 1;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (icon == BoxIcon::kWarning) flags = SDL_MESSAGEBOX_WARNING;
  if (icon == BoxIcon::kError) flags = SDL_MESSAGEBOX_ERROR;
  // The button ids are the return values themselves: 1 for OK and Yes, 0 for No. No takes both
  // Return and Escape, so a hasty key press never confirms.
  const SDL_MessageBoxButtonData ok_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"}};
  const SDL_MessageBoxButtonData yn_buttons[] = {
      {0, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"}};
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = static_cast<SDL_Window*>(parent_window);
  data.title = title.c_str();
  data.message = text.c_str();
  data.numbuttons = yes_no ? 2 : 1;
  data.buttons = yes_no ? yn_buttons : ok_buttons;
  int pressed = yes_no ? 0 : 1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    WriteToStandardError(title, text);
    return yes_no ? 0 : 1;
  }
  // SDL reports -1 when a box closes without a button, so a Yes/No box dismissed that way counts
  // as No.
  return pressed == 1 ? 1 : 0;
}

}  // namespace platform
