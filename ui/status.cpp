// The status window: progress text, a Cancel button, questions and messages for long jobs.
// One per process, owned by the thread that opens it.
#include <atomic>
#include <string>

#include "include/tovutil_status.h"
#include "platform/copydata_receivers.h"
#include "ui/box.h"
#include "ui/events.h"
#include "ui/mode.h"
#include "ui/questions.h"
#include "ui/status_internal.h"
#include "ui/terminal.h"
#include "ui/video.h"

namespace ui {
namespace {

constexpr char kCancelQuestion[] = "Do you want to cancel?";
constexpr uintptr_t kFinalTextTag = 0x1234;
constexpr uintptr_t kRestoredTag = 0x900;
// Counted in bytes, since Clip compares it with std::string::size(), so accented text reaches the
// limit with fewer characters.
constexpr size_t kMaxText = 255;

// The owner and never_wait come from StatusInit and outlast each window, while StatusOpen resets
// most of the rest. In the window form open stays true after the user closes the window, until
// StatusCheck or StatusClose clears it, so code here tests window as well as open.
struct Status {
  void* instance = nullptr;
  void* owner = nullptr;
  bool never_wait = false;

  bool open = false;
  bool terminal = false;
  // Set while a successful VideoAcquire still awaits its VideoRelease. It is separate from window
  // because the user can close that before StatusClose runs.
  bool video = false;
  bool quit = false;  // closed by the user; StatusCheck reports it once
  bool asking_cancel = false;
  bool catching = false;  // Ctrl-C is a cancel request
  bool from_interrupt = false;  // the cancel request being handled came from Ctrl-C
  SDL_Window* window = nullptr;
  uint32_t window_id = 0;
  int width = 0, height = 0;  // client area
  bool minimised = false;
  bool terminal_shown = false;
  char terminal_token = 0;  // its address is the handle of the terminal form

  std::string title, second, text;
  std::string button = "&Cancel";
  bool button_down = false, button_hot = false;
  TOVStatusCancelFn cancel = nullptr;
  // Grows on each call of StatusDoCancel, even one that asks nothing; StatusClose waits for it to
  // change.
  unsigned requests = 0;
};

Status g;
std::atomic<bool> g_cancelled{false};

// Treats null as empty and never splits a UTF-8 character. If a two-byte character fills bytes 254
// and 255, s[255] is a continuation byte, so the cut steps back to 254 and drops the whole
// character.
std::string Clip(const char* text) {
  std::string s = text ? text : "";
  if (s.size() <= kMaxText) return s;
  size_t cut = kMaxText;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

// The terminal form counts as visible once StatusSet has printed a line, matching the window,
// which is created hidden.
bool Visible() {
  if (g.window) return (SDL_GetWindowFlags(g.window) & SDL_WINDOW_SHOWN) != 0;
  return g.open && g.terminal && g.terminal_shown;
}

void* Handle() {
  if (g.window) return g.window;
  return g.open && g.terminal ? &g.terminal_token : nullptr;
}

void Paint() {
  if (!g.window) return;
  SDL_Surface* s = SDL_GetWindowSurface(g.window);
  if (!s) return;
  Fill(s, SDL_Rect{0, 0, s->w, s->h}, kLightGrey);
  DrawText(s, g.text, s->w / 2, 8 * s->h / 27, Align::kCentre, kBlack);
  DrawText(s, g.second, s->w / 2, 11 * s->h / 12, Align::kCentre, kBlack);
  DrawButton(s, StatusButtonRect(s->w, s->h), g.button, true, true, g.button_down && g.button_hot);
  SDL_UpdateWindowSurface(g.window);
}

// Unregisters first, so that no event is routed to a destroyed window. Sets quit only when there
// was a window; StatusClose, which also comes through here, clears it again afterwards.
void DestroyWindow() {
  if (g.window) {
    UnregisterWindow(g.window_id);
    SDL_DestroyWindow(g.window);
    g.window = nullptr;
    g.window_id = 0;
    g.quit = true;
  }
}

// The close box, the end of the session and Ctrl-C: closes the window once the user
// confirms the cancel.
void CloseRequest(bool from_interrupt = false) {
  g.from_interrupt = from_interrupt;
  // Returns 0 when the user says No, and also when the cancel question is already open; the window
  // stays in both cases.
  const int cancelled = StatusDoCancel();
  g.from_interrupt = false;
  if (cancelled == 0) return;
  if (g.window) {
    DestroyWindow();
  } else if (g.open && g.terminal) {
    term::EndLine();
    g.open = false;
    g.quit = true;
  }
}

void Pump() {
  if (g.window) PumpEvents(0);
  // TakeInterrupts is called even when nothing is open, and a count above one still leads to a
  // single request.
  if (term::TakeInterrupts() > 0 && g.open) CloseRequest(true);
}

bool OnButton(int x, int y) {
  const SDL_Rect r = StatusButtonRect(g.width, g.height);
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

void OnEvent(const SDL_Event& e, void*) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: CloseRequest(); break;
        case SDL_WINDOWEVENT_MINIMIZED: g.minimised = true; break;
        case SDL_WINDOWEVENT_RESTORED:
          // SDL also reports a restore after maximising, so the owner is told only if a minimise
          // was seen before.
          if (g.minimised) {
            g.minimised = false;
            veld::platform::CopyDataSend(g.owner, reinterpret_cast<uintptr_t>(Handle()), kRestoredTag, 0, nullptr);
          }
          Paint();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: Paint(); break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && OnButton(e.button.x, e.button.y)) {
        g.button_down = g.button_hot = true;
        Paint();
      }
      break;
    case SDL_MOUSEMOTION:
      // While the button is held, repaints only when the pointer crosses its edge, so that it
      // looks pressed only under the pointer.
      if (g.button_down && OnButton(e.motion.x, e.motion.y) != g.button_hot) {
        g.button_hot = !g.button_hot;
        Paint();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && g.button_down) {
        const bool click = OnButton(e.button.x, e.button.y);
        // The pressed state is cleared and painted before StatusDoCancel, because that may open a
        // question and not return for a while.
        g.button_down = g.button_hot = false;
        Paint();
        if (click) StatusDoCancel();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      // These keys act like a click on the button: they request the cancel but, unlike the close
      // box, leave the window up. SDL key codes for letters are lower case, hence the range test.
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE || k == SDLK_SPACE ||
          (k >= 'a' && k <= 'z' && char(k) == MnemonicKey(g.button)))
        StatusDoCancel();
      break;
    }
    // The quit request is not input to the pump, so it arrives even while a modal box is up.
    case SDL_QUIT: CloseRequest(); break;
    default: break;
  }
}

// Answers a Yes/No question through a message box owned by the visible status window.
bool AskYesNo(const char* question, bool default_no, bool interrupt_means_yes) {
  g.text = Clip(question);
  Paint();
  BoxRequest r;
  r.title = g.open ? g.title : "";
  r.text = question ? question : "";
  r.icon = Icon::kQuestion;
  r.buttons = {"Yes", "No"};
  r.default_button = default_no ? 1 : 0;
  r.parent = g.window && Visible() ? g.window : nullptr;
  bool interrupted = false;
  int answer;
  if (interrupt_means_yes && g.from_interrupt && !g.window && !TerminalAttended()) {
    // Ctrl-C with nobody to ask: the key press itself is the answer.
    term::Print(r.title.empty() ? r.text + " Yes (Ctrl-C)." : r.title + ": " + r.text + " Yes (Ctrl-C).");
    answer = 0;
  } else {
    // Button 0 is Yes; any other answer counts as No.
    answer = ShowBox(r, &interrupted);
  }
  bool yes = answer == 0;
  if (interrupted) {
    if (interrupt_means_yes) yes = true;
    else term::RequestInterrupt();  // still a cancel request, handled at the next pump
  }
  // Leaves the question with its answer as the status text, for example "Do you want to cancel?
  // No.", until the next StatusSet.
  g.text = Clip((g.text + (yes ? " Yes." : " No.")).c_str());
  if (g.window) {
    Paint();
  } else if (Visible()) {
    term::ShowLine(g.text);
  }
  // PumpEvents rather than Pump, so an interrupt requested again above waits for a later pump
  // instead of opening the cancel question from here.
  if (g.window) PumpEvents(0);
  return yes;
}

}  // namespace

SDL_Rect StatusButtonRect(int w, int h) {
  // The button is placed by the whole window's size (caption and frame included), in the
  // coordinates of the client area.
  const int s = DisplayScale();
  // Adds back what StatusOpen took off. At scale 1 a client area of 570 x 108 gives 576 x 133, and
  // so a button at 252, 50 of size 72 x 26.
  const int ww = w + 6 * s, wh = h + 19 * s + 6 * s;
  return SDL_Rect{ww * 7 / 16, 8 * wh / 21, ww / 8, wh / 5};
}

StatusView StatusLook() {
  StatusView v;
  v.open = g.open;
  v.terminal = g.terminal;
  v.visible = Visible();
  v.window = g.window;
  v.text = g.text;
  v.button = g.button;
  v.button_rect = StatusButtonRect(g.width, g.height);
  v.cancel_requests = g.requests;
  v.cancelled = g_cancelled;
  return v;
}

void StatusClearCancelledForTest() {
  g_cancelled = false;
  term::SetCancelled(false);
}

}  // namespace ui

using namespace ui;

extern "C" void* StatusInit(void* instance, void* owner, int never_wait) {
  g.instance = instance;
  g.owner = owner;
  g.never_wait = never_wait != 0;
  return instance;
}

extern "C" int StatusOpen(const char* title, const char* second_line, TOVStatusCancelFn cancel) {
  // Testing video too covers a window the user closed and StatusCheck reported: open is false by
  // then, but the video is still held.
  if (g.open || g.video) StatusClose(0);
  g.cancel = cancel;
  g.second = Clip(second_line);
  g.title = title ? title : "";
  g.button = "&Cancel";
  g.button_down = g.button_hot = false;
  g.quit = false;
  g.minimised = false;
  g.terminal_shown = false;
  g.terminal = true;
  // If the video cannot be acquired the terminal form is used, whereas a failed SDL_CreateWindow
  // below makes the whole call return 0.
  if (PreferredMode() == Mode::kWindow && VideoAcquire()) {
    g.video = true;
    // Caption-button width 18 and caption height 19 at 96 dpi, scaled to the display.
    const int s = DisplayScale();
    // At scale 1 this is 576 x 133 for the whole window, leaving a client area of 570 x 108.
    const int ww = 32 * 18 * s, wh = 7 * 19 * s;
    g.width = ww - 6 * s;
    g.height = wh - 19 * s - 6 * s;
    g.window = SDL_CreateWindow(g.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g.width,
                                g.height, SDL_WINDOW_HIDDEN);
    if (!g.window) {
      VideoRelease();
      g.video = false;
      return 0;
    }
    g.window_id = SDL_GetWindowID(g.window);
    RegisterWindow(g.window_id, OnEvent, nullptr);
    g.terminal = false;
  }
  g.open = true;
  g.text = "Loading...";
  g.catching = true;
  term::CatchInterrupt(true);
  Pump();
  return 1;
}

extern "C" void StatusSet(const char* text) {
  if (!g.open || (!g.window && !g.terminal)) return;
  if (g.window) {
    const Uint32 flags = SDL_GetWindowFlags(g.window);
    // The first text shows the hidden window; a minimised one is left alone. Each Pump may run a
    // confirmed close and destroy the window, so it is tested again after both.
    if (!(flags & SDL_WINDOW_MINIMIZED) && !(flags & SDL_WINDOW_SHOWN)) {
      Pump();
      if (!g.window) return;
      SDL_ShowWindow(g.window);
      SDL_RaiseWindow(g.window);
      Pump();
      if (!g.window) return;
    }
    g.text = Clip(text);
    Paint();
  } else {
    g.text = Clip(text);
    g.terminal_shown = true;
    term::ShowLine(g.text);
  }
  Pump();
}

// Reports a close by the user once: the first call after it returns 1, the next 0. The video and
// the Ctrl-C handling are kept until StatusClose.
extern "C" int StatusCheck(void) {
  Pump();
  if (!g.quit) return 0;
  g.quit = false;
  g.open = false;
  return 1;
}

extern "C" int StatusAsk(const char* question, int default_no) {
  return AskYesNo(question, default_no != 0, false) ? 1 : 0;
}

extern "C" int StatusDoCancel(void) {
  // Counted before the early returns, because StatusClose sets the cancelled flag and then relies
  // on this count to notice a press.
  ++g.requests;
  if (g_cancelled) return 1;
  if (g.asking_cancel) return 0;  // the question is already open
  g.asking_cancel = true;
  const bool yes = AskYesNo(kCancelQuestion, true, true);
  g.asking_cancel = false;
  if (!yes) return 0;
  // Both flags are set before the callback runs, so it already sees the job as cancelled.
  g_cancelled = true;
  term::SetCancelled(true);
  if (g.cancel) g.cancel();
  // Read again because the callback may have cleared the flag.
  return g_cancelled ? 1 : 0;
}

extern "C" void StatusMessageTitle(const char* text, const char* caption, int error) {
  BoxRequest r;
  r.title = caption ? caption : "";
  r.text = text ? text : "";
  r.icon = error ? Icon::kError : Icon::kInformation;
  r.buttons = {"OK"};
  r.default_button = 0;
  r.escape_button = 0;
  r.parent = g.window && Visible() ? g.window : nullptr;
  ShowBox(r);
  // Tested again since the window may have gone while the box was up.
  if (g.window && Visible()) {
    SDL_RaiseWindow(g.window);
    Paint();
    PumpEvents(0);
  }
}

extern "C" void StatusMessage(const char* text, int error) {
  StatusMessageTitle(text, g.open ? g.title.c_str() : "", error);
}

extern "C" void* StatusGetHWND(void) { return Visible() ? Handle() : g.owner; }

extern "C" void StatusClose(int wait) {
  const bool exists = g.window != nullptr || (g.open && g.terminal);
  // Sent before the wait and before the window is destroyed, while Handle() still names it. The
  // size includes the terminating zero: "Copy", "a.txt" and "Loading..." make 26 characters, so 27
  // bytes are sent.
  if (exists && g.owner) {
    const std::string final_text = g.title + " - " + g.second + "\r\n  " + g.text;
    veld::platform::CopyDataSend(g.owner, reinterpret_cast<uintptr_t>(Handle()), kFinalTextTag,
                           uint32_t(final_text.size() + 1), final_text.c_str());
  }
  if (exists && !g.never_wait && wait && Visible()) {
    // The job counts as cancelled, so that the next press of the button closes the window.
    g.button = "&Done";
    g_cancelled = true;
    if (g.window) {
      Paint();
      const unsigned before = g.requests;
      // Ends on a button press, a key that acts as one, the close box, which also destroys the
      // window, or Ctrl-C. The 100 ms limit lets Ctrl-C be noticed when no event arrives.
      while (g.window && g.requests == before) {
        PumpEvents(100);
        if (term::TakeInterrupts() > 0) ++g.requests;
      }
    } else {
      term::WaitForEnter("Done. Press Enter to close. ");
    }
  }
  DestroyWindow();
  if (g.terminal && g.open) term::EndLine();
  // Undone only if StatusOpen turned it on, so a close without an open, or a second close, does
  // not unbalance it.
  if (g.catching) term::CatchInterrupt(false);
  g.catching = false;
  if (g.video) VideoRelease();
  g.video = false;
  g.open = false;
  g.quit = false;
  g.terminal_shown = false;
}

namespace {
// Once the library's windows are loaded, the utility library asks through them.
[[maybe_unused]] const bool g_questions_routed = (ui::InstallQuestionHandlers(), true);
}  // namespace
