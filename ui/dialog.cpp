// The worker dialog: the job runs on a thread of its own while the calling thread keeps the
// dialog (or its terminal form) alive. Between the threads pass only the worker's result,
// the finished flag, the text of the text area and wake-up events.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "include/tovutil_status.h"
#include "ui/box.h"
#include "ui/dialog_internal.h"
#include "ui/events.h"
#include "ui/mode.h"
#include "ui/status_internal.h"
#include "ui/terminal.h"
#include "ui/video.h"

namespace ui {
namespace {

// The one command id this dialog sends to the program's callback. The button sends it under either
// label, and so do the keys and a close while the worker runs.
constexpr int kCancelCommand = 2;
constexpr int32_t kWakeWorkerDone = 1;
constexpr int32_t kWakeRepaint = 2;

// There is one instance, reused by each run. The worker and the dialog thread share the locked
// fields and the atomics. The worker also reads `terminal` and `window_id`, which works without
// the lock because both are set before the thread starts and do not change while it runs.
struct Dialog {
  std::mutex lock;  // guards the fields marked (L)
  void* instance = nullptr;
  void* owner = nullptr;
  TOVDialogCommandFn command = nullptr;
  std::atomic<TOVDialogFilterFn> filter{nullptr};

  std::string template_caption, template_text;  // (L)
  std::string caption;                          // (L)
  std::string text;                             // (L)
  unsigned text_version = 0;                    // (L)
  intptr_t result = 0;                          // (L)
  bool done_look = false;                       // (L) the worker ended with 0: show "Done"
  TOVDialogTimerFn timer = nullptr;             // (L)
  uint32_t interval = 0;                        // (L)
  bool timer_on = false;                        // (L)
  std::chrono::steady_clock::time_point due;    // (L)

  std::atomic<bool> alive{false};
  std::atomic<void*> handle{nullptr};
  std::atomic<bool> close_when_done{false};
  std::atomic<bool> finished{false};

  // Dialog thread only.
  bool terminal = false;
  SDL_Window* window = nullptr;
  uint32_t window_id = 0;
  int width = 0, height = 0;
  std::string title;
  std::string button = "&Cancel";
  bool button_down = false, button_hot = false;
  unsigned painted_version = ~0u;
  char terminal_token = 0;
};

Dialog g;

SDL_Rect ButtonRect() {
  const int s = DisplayScale();
  const int bw = 88 * s, bh = 26 * s;
  return SDL_Rect{(g.width - bw) / 2, g.height - bh - 12 * s, bw, bh};
}

std::string ProgramName() {
  const char* n = program_invocation_short_name;
  return n && *n ? n : "TOV";
}

// Takes g.lock, which is not recursive, so it must not be called with the lock held. An empty
// caption falls back to the template's, and that to the program's name.
std::string Caption() {
  std::lock_guard<std::mutex> hold(g.lock);
  if (!g.caption.empty()) return g.caption;
  return g.template_caption.empty() ? ProgramName() : g.template_caption;
}

void Paint() {
  if (!g.window) return;
  SDL_Surface* s = SDL_GetWindowSurface(g.window);
  if (!s) return;
  std::string text;
  {
    // The text is copied together with its version, and the drawing is done after the lock is let
    // go, so a worker setting new text does not wait for it.
    std::lock_guard<std::mutex> hold(g.lock);
    text = g.text;
    g.painted_version = g.text_version;
  }
  const int scale = DisplayScale();
  Fill(s, SDL_Rect{0, 0, s->w, s->h}, kLightGrey);
  TTF_Font* font = UiFont();
  if (font) {
    const int skip = TTF_FontLineSkip(font);
    int baseline = 12 * scale + TTF_FontAscent(font);
    const int bottom = ButtonRect().y - 8 * scale;
    size_t start = 0;
    while (start <= text.size() && baseline <= bottom) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      DrawText(s, text.substr(start, end - start), 12 * scale, baseline, Align::kLeft, kBlack);
      baseline += skip;
      start = end + 1;
    }
  }
  DrawButton(s, ButtonRect(), g.button, true, true, g.button_down && g.button_hot);
  SDL_UpdateWindowSurface(g.window);
}

void ShowTerminalText() {
  std::string text;
  {
    std::lock_guard<std::mutex> hold(g.lock);
    // The terminal loop calls this on every round; comparing versions keeps the same text from
    // being shown again and again. Newlines then become spaces, so "A\nB" fits one line as "A B".
    if (g.painted_version == g.text_version) return;
    text = g.text;
    g.painted_version = g.text_version;
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  if (!text.empty()) term::ShowLine(text);
}

// Hands an event to the filter; true when the filter handled it.
bool Filtered(uint32_t message, uintptr_t p1 = 0, intptr_t p2 = 0) {
  // Loaded once, so that a filter replaced or removed by another thread between the test and the
  // call cannot leave a null pointer to call.
  const TOVDialogFilterFn f = g.filter.load();
  if (!f) return false;
  const TOVDialogEvent e{message, p1, p2};
  return f(g.handle.load(), &e) != 0;
}

// Closes the dialog once; further calls do nothing. The filter hears of it while the handle is
// still valid, and its answer is ignored. Clearing `alive` is what ends the loop in TOVDialogInit,
// which then waits for the worker.
void Destroy() {
  if (!g.alive) return;
  Filtered(TOVDLG_DESTROY);
  g.alive = false;
  g.handle = nullptr;
  if (g.window) {
    UnregisterWindow(g.window_id);
    SDL_DestroyWindow(g.window);
    g.window = nullptr;
  } else {
    term::EndLine();
  }
}

int RunCommand(int id) {
  // Without a callback the answer is 0, which Command and QueryEnd take as leave to close.
  return g.command ? g.command(g.handle.load(), id) : 0;
}

void Command(int id) {
  if (Filtered(TOVDLG_COMMAND, uintptr_t(id))) return;
  if (RunCommand(id) == 0) Destroy();
}

// While the worker runs, the callback is told of the cancel but its answer does not close the
// dialog. Once the worker has finished, the callback is not asked at all.
void Close() {
  if (Filtered(TOVDLG_CLOSE)) return;
  if (!g.finished) {
    RunCommand(kCancelCommand);  // the dialog stays while the worker runs
  } else {
    Destroy();
  }
}

// Unlike Close, this lets a callback that answers 0 end the dialog while the worker is still
// running.
void QueryEnd() {
  if (Filtered(TOVDLG_QUERYEND)) return;
  if (g.finished || RunCommand(kCancelCommand) == 0) Destroy();
}

// Runs on the dialog thread after the worker has ended. The Done look is applied first, then the
// filter may take over, and only then does the dialog close itself or come to the front. A nonzero
// result has set close_when_done, so that dialog closes without the Done look, unless the filter
// steps in.
void WorkerDone() {
  bool done_look;
  {
    std::lock_guard<std::mutex> hold(g.lock);
    done_look = g.done_look;
  }
  if (done_look && g.button != "&Done") {
    g.button = "&Done";
    g.title = Caption() + " - Done!";
    if (g.window) {
      SDL_SetWindowTitle(g.window, g.title.c_str());
      Paint();
    } else {
      ShowTerminalText();
      term::Print(g.title);
    }
  }
  if (Filtered(TOVDLG_WORKERDONE, reinterpret_cast<uintptr_t>(g.handle.load()))) return;
  if (g.close_when_done) {
    Destroy();
  } else if (g.window) {
    SDL_RaiseWindow(g.window);
  }
}

bool OnButton(int x, int y) {
  const SDL_Rect r = ButtonRect();
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

void OnEvent(const SDL_Event& e, void*) {
  // A filter or a command may have destroyed the dialog already; events that arrive after that are
  // dropped.
  if (!g.alive) return;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Close(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Filtered(TOVDLG_SETFOCUS); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (!Filtered(TOVDLG_PAINT)) Paint();
          break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || Filtered(TOVDLG_MOUSEDOWN, uintptr_t(e.button.x), e.button.y)) break;
      if (OnButton(e.button.x, e.button.y)) {
        g.button_down = g.button_hot = true;
        Paint();
      }
      break;
    case SDL_MOUSEMOTION:
      if (g.button_down && OnButton(e.motion.x, e.motion.y) != g.button_hot) {
        g.button_hot = !g.button_hot;
        Paint();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || Filtered(TOVDLG_MOUSEUP, uintptr_t(e.button.x), e.button.y)) break;
      // Acts only if the press began on the button and the release is on it too. The state is
      // reset and painted before Command, which may destroy the window.
      if (g.button_down) {
        const bool click = OnButton(e.button.x, e.button.y);
        g.button_down = g.button_hot = false;
        Paint();
        if (click) Command(kCancelCommand);
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      if (Filtered(TOVDLG_KEYDOWN, uintptr_t(k), e.key.keysym.mod)) break;
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE || k == SDLK_SPACE ||
          (k >= 'a' && k <= 'z' && char(k) == MnemonicKey(g.button)))
        Command(kCancelCommand);
      break;
    }
    case SDL_QUIT: QueryEnd(); break;
    default:
      if (e.type == LibraryEventType()) {
        if (e.user.code == kWakeWorkerDone) WorkerDone();
        else if (e.user.code == kWakeRepaint && !Filtered(TOVDLG_PAINT)) Paint();
      }
      break;
  }
}

// Runs the timer when it is due; returns the milliseconds until it is due next (or 100).
int RunTimer() {
  TOVDialogTimerFn fn = nullptr;
  int wait = 100;
  {
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.timer_on) return wait;
    const auto now = std::chrono::steady_clock::now();
    if (now >= g.due) {
      // Only copied here and called after the lock is released, because a callback may set the
      // text or the timer, and both take the lock.
      fn = g.timer;
      // Counted from now rather than from the old due time, so missed ticks are not made up in a
      // burst.
      g.due = now + std::chrono::milliseconds(g.interval);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(g.due - now).count();
    // At most 100 ms, so that the loop in TOVDialogInit still looks for interrupts during a long
    // interval; at least 1, when less than a millisecond is left.
    wait = int(std::clamp<long long>(left, 1, 100));
  }
  if (!Filtered(TOVDLG_TIMER, 1) && fn) fn(g.handle.load());
  return wait;
}

bool CreateWindow(int show_command) {
  const int s = DisplayScale();
  g.width = 400 * s;
  g.height = 170 * s;
  g.window = SDL_CreateWindow(g.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g.width, g.height,
                              SDL_WINDOW_HIDDEN);
  if (!g.window) return false;
  g.window_id = SDL_GetWindowID(g.window);
  // Beside the owner when the owner is a window of ours (the status window).
  StatusView status = StatusLook();
  if (g.owner && g.owner == status.window) {
    SDL_Rect owner{}, screen{};
    SDL_GetWindowPosition(status.window, &owner.x, &owner.y);
    SDL_GetWindowSize(status.window, &owner.w, &owner.h);
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(status.window), &screen) == 0) {
      const SDL_Point at = PlaceBesideOwner(owner, g.width, g.height, screen);
      SDL_SetWindowPosition(g.window, at.x, at.y);
    }
  }
  // The handle and `alive` come before the registration and the create message, since OnEvent
  // drops events while `alive` is false and the filter is given the handle.
  g.handle = g.window;
  g.alive = true;
  RegisterWindow(g.window_id, OnEvent, nullptr);
  Filtered(TOVDLG_CREATE);
  if (show_command != 0) {
    SDL_ShowWindow(g.window);
    if (show_command == 2 || show_command == 6 || show_command == 7) SDL_MinimizeWindow(g.window);
    else SDL_RaiseWindow(g.window);
  }
  Paint();
  return true;
}

}  // namespace

// Centres the dialog across an owner more than one and a half times its width, and otherwise
// starts it 20 pixels inside the owner's right edge. For a dialog 400 wide and an owner at x =
// 100, a width of 800 gives 300 and a width of 300 gives 380. The result is then pulled back from
// the right and bottom edges of the screen.
SDL_Point PlaceBesideOwner(const SDL_Rect& owner, int dw, int dh, const SDL_Rect& screen) {
  SDL_Point p;
  p.x = 2 * owner.w > 3 * dw ? owner.x + (owner.w - dw) / 2 : owner.x + owner.w - 20;
  p.y = owner.y + (owner.h - dh) / 2;
  if (p.x + dw > screen.x + screen.w) p.x = screen.x + screen.w - dw;
  if (p.y + dh > screen.y + screen.h) p.y = screen.y + screen.h - dh;
  return p;
}

DialogView DialogLook() {
  DialogView v;
  v.open = g.alive;
  v.terminal = g.terminal;
  v.window = g.window;
  v.title = g.title;
  v.button = g.button;
  v.button_rect = ButtonRect();
  std::lock_guard<std::mutex> hold(g.lock);
  v.text = g.text;
  return v;
}

}  // namespace ui

using namespace ui;

extern "C" void TOVDialogTemplate(const char* caption, const char* text) {
  std::lock_guard<std::mutex> hold(g.lock);
  g.template_caption = caption ? caption : "";
  g.template_text = text ? text : "";
}

extern "C" int TOVDialogSetText(void* dialog, const char* text) {
  // The handle is null while no dialog is open, so a late call with an old handle is turned away
  // and leaves the text as it is.
  if (!dialog || dialog != g.handle.load()) return 0;
  {
    std::lock_guard<std::mutex> hold(g.lock);
    g.text = text ? text : "";
    ++g.text_version;
  }
  // A window needs an event to repaint; the terminal form notices the new version on its next
  // round.
  if (!g.terminal) PostLibraryEvent(g.window_id, kWakeRepaint);
  return 1;
}

extern "C" TOVDialogFilterFn TOVDialogSetFilter(TOVDialogFilterFn filter) {
  g.filter = filter;
  return filter;
}

extern "C" uintptr_t TOVDialogSetTimer(TOVDialogTimerFn callback, uint32_t interval_ms) {
  if (!g.alive) return 0;
  {
    std::lock_guard<std::mutex> hold(g.lock);
    g.timer = callback;
    g.interval = std::max<uint32_t>(interval_ms, 10);
    g.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(g.interval);
    g.timer_on = true;
  }
  if (!g.terminal) PostLibraryEvent(g.window_id, kWakeRepaint);
  return 1;
}

// Runs the whole life of a dialog: sets up the shared state, opens a window or takes the terminal
// form, starts the worker, serves events until `alive` is cleared and joins the worker. Closing
// early therefore does not return before the worker ends. Gives the worker's result, or 0 without
// running it when a dialog is already open or the window cannot be created.
extern "C" intptr_t TOVDialogInit(void* instance, void* owner, intptr_t value, int show_command,
                                  int close_when_done, TOVDialogWorkerFn worker,
                                  TOVDialogCommandFn command) {
  if (g.alive) return 0;  // one worker dialog at a time
  g.instance = instance;
  g.owner = owner;
  g.command = command;
  g.close_when_done = close_when_done != 0;
  g.finished = false;
  g.button = "&Cancel";
  g.button_down = g.button_hot = false;
  {
    std::lock_guard<std::mutex> hold(g.lock);
    g.caption = g.template_caption.empty() ? ProgramName() : g.template_caption;
    g.text = g.template_text;
    ++g.text_version;
    g.result = 0;
    g.done_look = false;
    g.timer_on = false;
    g.timer = nullptr;
    g.title = g.caption;
  }
  bool video = false;
  g.terminal = true;
  if (PreferredMode() == Mode::kWindow && VideoAcquire()) {
    video = true;
    g.terminal = false;
    if (!CreateWindow(show_command)) {
      VideoRelease();
      BoxRequest r;
      r.title = "";
      r.text = "Couldn't create window.";
      r.buttons = {"OK"};
      r.escape_button = 0;
      ShowBox(r);
      return 0;
    }
  }
  if (g.terminal) {
    // The terminal form has no window, so the address of a member serves as a handle that is not
    // null. It must not be used as an SDL_Window.
    g.handle = &g.terminal_token;
    g.alive = true;
    Filtered(TOVDLG_CREATE);
    if (show_command != 0) term::Print(g.title);
  }
  term::CatchInterrupt(true);
  if (!g.terminal) BeginPumpThread();

  std::thread thread([worker, value] {
    const intptr_t r = worker ? worker(value, g.handle.load()) : 0;
    {
      std::lock_guard<std::mutex> hold(g.lock);
      g.result = r;
      // If the dialog is still open, a nonzero result closes it and 0 leaves it up with the Done
      // look. If it is already gone, only the result matters.
      if (g.alive) {
        if (r != 0) g.close_when_done = true;
        else g.done_look = true;
      }
    }
    // Set after the result and the look are stored, so that the dialog thread finds both ready
    // once it sees the flag. The terminal loop polls the flag, while a window has to be woken.
    g.finished = true;
    if (!g.terminal) PostLibraryEvent(g.window_id, kWakeWorkerDone);
  });

  bool done_seen = false;
  while (g.alive) {
    const int wait = RunTimer();
    if (term::TakeInterrupts() > 0) Close();
    if (!g.alive) break;
    if (g.terminal) {
      ShowTerminalText();
      if (g.finished && !done_seen) {
        done_seen = true;
        WorkerDone();
        // Without a window the Done state waits for Enter on an attended terminal.
        while (g.alive) {
          if (term::WaitForEnter("Press Enter to close. ")) Command(kCancelCommand);
          else Close();
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 20)));
    } else {
      PumpEvents(wait);
    }
  }
  Destroy();
  if (!g.terminal) EndPumpThread();
  // The worker may still be running when the dialog was closed: the result is only known,
  // and the library's state only safe to release, once it has ended.
  thread.join();
  term::CatchInterrupt(false);
  if (video) VideoRelease();
  std::lock_guard<std::mutex> hold(g.lock);
  g.timer_on = false;
  return g.result;
}

extern "C" int TOVDialogAsk(const char* question, int style) {
  BoxRequest r;
  r.title = Caption();
  r.text = question ? question : "";
  r.icon = Icon::kQuestion;
  const bool with_cancel = (unsigned(style) >> 5) == 1;
  r.buttons = with_cancel ? std::vector<std::string>{"Yes", "No", "Cancel"} : std::vector<std::string>{"Yes", "No"};
  const int low = style & 31;
  // The low five bits of the style pick the default: 0 gives No, 2 gives Cancel if there is one,
  // and other values give Yes. Style 34 has 34 >> 5 = 1 and 34 & 31 = 2, so Cancel is shown and is
  // the default.
  r.default_button = low == 0 ? 1 : (low == 2 && with_cancel) ? 2 : 0;
  r.escape_button = with_cancel ? 2 : -1;
  r.parent = g.alive && !g.terminal ? static_cast<SDL_Window*>(g.handle.load()) : nullptr;
  const int answer = ShowBox(r);
  // Button positions become return values: Yes is 1, No is 0 and Cancel is 2. A box closed without
  // a button counts as Cancel where there is one, otherwise as No.
  if (answer == 0) return 1;
  if (answer == 2 || (answer < 0 && with_cancel)) return 2;
  return 0;
}

extern "C" int TOVDialogMessage(const char* text, int style) {
  BoxRequest r;
  r.title = Caption();
  r.text = text ? text : "";
  r.icon = Icon::kInformation;
  const bool with_cancel = (unsigned(style) >> 5) == 1;
  r.buttons = with_cancel ? std::vector<std::string>{"OK", "Cancel"} : std::vector<std::string>{"OK"};
  r.default_button = with_cancel && (style & 31) == 2 ? 1 : 0;
  // With OK alone, Escape presses it; with Cancel beside it, Escape cancels.
  r.escape_button = with_cancel ? 1 : 0;
  r.parent = g.alive && !g.terminal ? static_cast<SDL_Window*>(g.handle.load()) : nullptr;
  // A box closed without a button answers as its Escape button would.
  const int answer = ShowBox(r);
  if (answer < 0) return with_cancel ? 2 : 0;
  return answer == 0 ? 0 : 2;
}
