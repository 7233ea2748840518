// Message boxes in either form.
#include "ui/box.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ui/box_window.h"
#include "ui/events.h"
#include "ui/mode.h"
#include "ui/terminal.h"

namespace ui {
namespace {

std::mutex g_lock;
BoxHook g_hook = nullptr;
void* g_hook_user = nullptr;

int OnTerminal(const BoxRequest& r, bool* interrupted) {
  const std::string heading = r.title.empty() ? r.text : r.title + ": " + r.text;
  if (r.buttons.size() <= 1) {
    term::Print(r.icon == Icon::kError ? "Error: " + heading : heading);
    return 0;
  }
  const int answer = term::Ask(heading, r.buttons, r.default_button);
  if (answer < 0 && interrupted) *interrupted = true;
  return answer;
}

int InWindow(const BoxRequest& r, bool* failed) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < r.buttons.size(); ++i) {
    Uint32 flags = 0;
    if (int(i) == r.default_button) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (int(i) == r.escape_button) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(SDL_MessageBoxButtonData{flags, int(i), r.buttons[i].c_str()});
  }
  SDL_MessageBoxData data{};
  // SDL boxes know no question icon; questions show the information icon.
  data.flags = (r.icon == Icon::kError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION) |
               SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = r.parent;
  data.title = r.title.c_str();
  data.message = r.text.c_str();
  data.numbuttons = int(buttons.size());
  data.buttons = buttons.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    *failed = true;
    return -1;
  }
  return pressed >= 0 && pressed < int(r.buttons.size()) ? pressed : -1;
}

}  // namespace

void SetBoxHook(BoxHook hook, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_hook = hook;
  g_hook_user = user;
}

int ShowBox(const BoxRequest& request, bool* interrupted) {
  if (interrupted) *interrupted = false;
  BoxHook hook;
  void* user;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    hook = g_hook;
    user = g_hook_user;
  }
  if (hook) return hook(request, user);
  if (PreferredMode() == Mode::kWindow) {
    // SDL's own box first (unless TOVUTIL_BOX=drawn); where it cannot be shown, the
    // library draws one. Either is shown by the thread that runs the library's windows (a
    // worker's question waits for it), so that SDL's windows are only ever used from one
    // thread and the owner takes no input while its box is up.
    const char* choice = std::getenv("TOVUTIL_BOX");
    bool failed = false;
    int answer = -1;
    RunOnPumpThread([&] {
      if (!choice || std::strcmp(choice, "drawn") != 0) {
        answer = InWindow(request, &failed);
        if (!failed) return;
      }
      failed = false;
      answer = ShowDrawnBox(request, &failed);
    });
    if (!failed) return answer;
  }
  return OnTerminal(request, interrupted);
}

}  // namespace ui
