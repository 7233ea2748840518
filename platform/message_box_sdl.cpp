/*
 * Shows a message with OK or Yes/No buttons in an SDL window and returns the answer, or prints it
 * to standard error when no window can be shown. MessageBoxShow rules out headless runs and a
 * pending stop signal, starts SDL video, has LayOut compute the box in font pixels and hands it to
 * RunBox. RunBox opens the window and loops over events, while DrawBox repaints a canvas that is
 * scaled onto the window. Answers are 0 or 1; -1 stands for a box that could not be opened and
 * sends the text to standard error instead.
 */
#include "platform/message_box_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap_font.h"
#include "platform/event_wait_sdl.h"
#include "platform/quiet_stderr.h"
#include "platform/stop_signal.h"

namespace veld::platform {
namespace {

bool IsHeadlessDriver(const char* name) {
  return name != nullptr && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

void WriteToStandardError(const std::string& title, const std::string& text) {
  std::string lines;
  for (const std::string& l : MessageBoxLines(text)) lines += l + "\n";
  std::fprintf(stderr, "[%s]\n%s", title.c_str(), lines.c_str());
  std::fflush(stderr);
}

// Layout in font pixels; the window shows it at a whole-number scale.
constexpr int kMargin = 10;
constexpr int kMarkSize = 8;     // the coloured mark of the box's kind, left of the text
constexpr int kLineHeight = kFontCellHeight + 2;
constexpr int kButtonHeight = 16;
constexpr int kButtonGap = 8;
// Colours are 0xRRGGBB, which matches the XRGB8888 canvas, so SDL_FillRect takes them without
// mapping.
constexpr uint32_t kPaper = 0xE0E0E0, kInk = 0x000000, kButtonFace = 0xF8F8F8,
                   kButtonEdge = 0x505050, kFocusEdge = 0x2060D0;

struct Button {
  const char* label;
  int value;
  SDL_Rect rect;  // font pixels
};

// focus is an index into buttons; escape_value answers for Escape, closing the window and a stop
// signal.
struct Box {
  std::vector<std::string> lines;
  std::vector<Button> buttons;
  uint32_t mark = 0;
  int width = 0, height = 0;  // font pixels
  int focus = 0;
  int escape_value = 0;
};

void Fill(SDL_Surface* s, int x, int y, int w, int h, uint32_t rgb) {
  SDL_Rect r{x, y, w, h};
  SDL_FillRect(s, &r, rgb);
}

void DrawBox(const Box& box, SDL_Surface* canvas) {
  SDL_FillRect(canvas, nullptr, kPaper);
  auto* px = static_cast<uint32_t*>(canvas->pixels);
  // SDL gives the pitch in bytes, but text is drawn through 32-bit pixels, so it is divided by 4.
  const int pitch = canvas->pitch / 4;
  Fill(canvas, kMargin, kMargin, kMarkSize, kMarkSize, box.mark);
  int y = kMargin;
  for (const std::string& l : box.lines) {
    FontDrawText(px, canvas->w, canvas->h, pitch, kMargin + kMarkSize + kMargin, y, l, kInk, kPaper);
    y += kLineHeight;
  }
  for (size_t i = 0; i < box.buttons.size(); ++i) {
    const Button& b = box.buttons[i];
    const bool focused = static_cast<int>(i) == box.focus;
    // The border is what this full-size fill leaves visible around the face: a focused 50 x 16
    // button gets a 46 x 12 face.
    Fill(canvas, b.rect.x, b.rect.y, b.rect.w, b.rect.h, focused ? kFocusEdge : kButtonEdge);
    const int edge = focused ? 2 : 1;
    Fill(canvas, b.rect.x + edge, b.rect.y + edge, b.rect.w - 2 * edge, b.rect.h - 2 * edge, kButtonFace);
    const std::string label = b.label;
    FontDrawText(px, canvas->w, canvas->h, pitch, b.rect.x + (b.rect.w - FontTextWidth(label)) / 2,
                 b.rect.y + (b.rect.h - kFontCellHeight) / 2, label, kInk, kButtonFace);
  }
}

Box LayOut(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  Box box;
  box.lines = MessageBoxLines(text);
  box.mark = icon == BoxIcon::kError ? 0xD02020 : icon == BoxIcon::kWarning ? 0xE0A000 : 0x2060D0;
  if (buttons == BoxButtons::kYesNo) {
    box.buttons = {{"Yes", 1, {}}, {"No", 0, {}}};
    box.focus = 1;  // No is the default, as with the screen-less answer
    box.escape_value = 0;
  } else {
    box.buttons = {{"OK", 1, {}}};
    box.escape_value = 1;
  }
  int text_w = 0;
  for (const std::string& l : box.lines) text_w = std::max(text_w, FontTextWidth(l));
  const int text_h = std::max(1, static_cast<int>(box.lines.size())) * kLineHeight;
  int buttons_w = 0;
  // Two buttons of 50 give 50 + 8 + 50 = 108, so the box is at least 128 wide; at that width they
  // start at x = 10 and x = 68.
  for (Button& b : box.buttons) {
    b.rect.w = std::max(FontTextWidth(b.label) + 16, 50);
    b.rect.h = kButtonHeight;
    buttons_w += b.rect.w + (buttons_w ? kButtonGap : 0);
  }
  box.width = std::max(kMargin + kMarkSize + kMargin + text_w + kMargin, buttons_w + 2 * kMargin);
  box.height = kMargin + text_h + kMargin + kButtonHeight + kMargin;
  int x = (box.width - buttons_w) / 2;
  for (Button& b : box.buttons) {
    b.rect.x = x;
    b.rect.y = box.height - kMargin - kButtonHeight;
    x += b.rect.w + kButtonGap;
  }
  return box;
}

bool OwnerRect(SDL_Window* owner, BoxRect* out) {
  if (!owner) return false;
  const Uint32 flags = SDL_GetWindowFlags(owner);
  // A hidden or minimised owner offers no useful place, so the box is then centred on the screen.
  if (!(flags & SDL_WINDOW_SHOWN) || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) return false;
  SDL_GetWindowPosition(owner, &out->x, &out->y);
  SDL_GetWindowSize(owner, &out->w, &out->h);
  return out->w > 0 && out->h > 0;
}

// Runs the box until it is answered; the answer's value.
int RunBox(SDL_Window* owner, const std::string& title, Box& box) {
  int display = owner ? SDL_GetWindowDisplayIndex(owner) : 0;
  if (display < 0) display = 0;
  SDL_Rect bounds{};
  // The bounds also decide the scale: on 1920 x 1080 the limits are 1728 x 972, so a box of up to
  // 864 x 486 font pixels is doubled.
  if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) bounds = {0, 0, 640, 480};
  // Twice the font size when that fits comfortably, else the font's own size.
  const int scale = (box.width * 2 <= bounds.w * 9 / 10 && box.height * 2 <= bounds.h * 9 / 10) ? 2 : 1;
  BoxRect owner_rect{};
  const bool has_owner = OwnerRect(owner, &owner_rect);
  const BoxRect place = MessageBoxPlace(box.width * scale, box.height * scale, has_owner ? &owner_rect : nullptr,
                                        BoxRect{bounds.x, bounds.y, bounds.w, bounds.h});
  SDL_Window* w = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
  if (!w) return -1;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, box.width, box.height, 32, SDL_PIXELFORMAT_XRGB8888);
  if (!canvas) {
    SDL_DestroyWindow(w);
    return -1;
  }
  // The tie to the owner is made while the box is still hidden, so it holds when the box first
  // appears.
  if (has_owner) SDL_SetWindowModalFor(w, owner);
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
  const Uint32 id = SDL_GetWindowID(w);
  auto redraw = [&] {
    DrawBox(box, canvas);
    // Fetched anew for each redraw, because SDL invalidates a window's surface when the window
    // changes size.
    SDL_Surface* target = SDL_GetWindowSurface(w);
    if (!target) return;
    SDL_Rect dst{0, 0, box.width * scale, box.height * scale};
    SDL_BlitScaled(canvas, nullptr, target, &dst);
    SDL_UpdateWindowSurface(w);
  };
  redraw();
  // Both button values, 0 and 1, end the loop; only -1 means unanswered.
  int answer = -1;
  while (answer < 0) {
    if (StopSignalReceived() != 0) {
      answer = box.escape_value;
      break;
    }
    SDL_Event e;
    if (!WaitEventPolling(&e, 50)) continue;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.windowID != id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) answer = box.escape_value;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) redraw();
        break;
      case SDL_KEYDOWN: {
        if (e.key.windowID != id) break;
        const SDL_Keycode k = e.key.keysym.sym;
        const int count = static_cast<int>(box.buttons.size());
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE) {
          answer = box.buttons[static_cast<size_t>(box.focus)].value;
        } else if (k == SDLK_ESCAPE) {
          answer = box.escape_value;
        } else if (count == 2 && (k == SDLK_y || k == SDLK_n)) {
          answer = k == SDLK_y ? 1 : 0;
        } else if (k == SDLK_LEFT || k == SDLK_RIGHT || k == SDLK_TAB) {
          // Adding count - 1 steps back without going negative: with two buttons, Left from 0
          // gives (0 + 1) % 2 = 1. A single button keeps focus 0.
          box.focus = (box.focus + (k == SDLK_LEFT ? count - 1 : 1)) % count;
          redraw();
        }
        break;
      }
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) break;
        for (const Button& b : box.buttons) {
          // Button rectangles are in font pixels, so the click is scaled down first: at scale 2,
          // (141, 60) becomes (70, 30).
          const SDL_Point p{e.button.x / scale, e.button.y / scale};
          if (SDL_PointInRect(&p, &b.rect)) answer = b.value;
        }
        break;
      default:
        break;
    }
  }
  SDL_FreeSurface(canvas);
  SDL_DestroyWindow(w);
  return answer;
}

}  // namespace

// Starts with one empty line and never removes the last one left, so the result has at least one
// line even for empty text. Trailing empty lines are dropped: "a\n\n" gives just "a".
std::vector<std::string> MessageBoxLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == '\t') {
      // A tab adds at least one space: after "ab" it fills up to 8 columns, after 8 characters it
      // goes on to 16.
      do lines.back() += ' ';
      while (lines.back().size() % 8 != 0);
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

BoxRect MessageBoxPlace(int width, int height, const BoxRect* owner, const BoxRect& screen) {
  const BoxRect& around = owner ? *owner : screen;
  BoxRect r{around.x + (around.w - width) / 2, around.y + (around.h - height) / 2, width, height};
  // The size is cut to the screen first; otherwise the upper limits below could fall under the
  // lower ones, which std::clamp does not allow.
  r.w = std::min(r.w, screen.w);
  r.h = std::min(r.h, screen.h);
  r.x = std::clamp(r.x, screen.x, screen.x + screen.w - r.w);
  r.y = std::clamp(r.y, screen.y, screen.y + screen.h - r.h);
  return r;
}

bool MessageBoxUnattended() {
  const char* v = std::getenv(kUnattendedVariable);
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

bool MessageBoxHeadless() {
  if (MessageBoxUnattended()) return true;
  // Once video runs, the driver actually in use decides; the environment is only consulted before
  // that.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x == nullptr || *x == '\0') && (w == nullptr || *w == '\0');
}

int MessageBoxShow(void* parent_window, const std::string& title, const std::string& text,
                   BoxIcon icon, BoxButtons buttons) {
  const int unshown = buttons == BoxButtons::kYesNo ? 0 : 1;
  bool started = false;
  if (!MessageBoxHeadless() && StopSignalReceived() == 0) {
    // Must end with this block: while it lives, standard error is discarded, and the fallback
    // below writes the message there.
    QuietStandardError quiet;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!started) {
    WriteToStandardError(title, text);
    return unshown;
  }
  int answer = -1;
  // Checked again because SDL chooses the driver only when video starts.
  if (!IsHeadlessDriver(SDL_GetCurrentVideoDriver())) {
    Box box = LayOut(text, icon, buttons);
    answer = RunBox(static_cast<SDL_Window*>(parent_window), title, box);
  }
  // SDL counts subsystem starts, so this gives back only the start made above and leaves video
  // running for other users.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (answer < 0) {
    WriteToStandardError(title, text);
    return unshown;
  }
  return answer;
}

}  // namespace veld::platform
