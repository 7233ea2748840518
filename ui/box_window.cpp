// The drawn message box: icon, text wrapped to a readable width, a row of buttons. Keys:
// Tab and the arrows move the focus, Enter and Space press the focused button, Escape the
// cancelling one, and a button's first letter presses it.
#include "ui/box_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/events.h"
#include "ui/video.h"

namespace ui {
namespace {

// Lives on the stack of ShowDrawnBox. The event handler gets it as its user pointer and reports
// back through `answer`, which the waiting loop polls.
struct Box {
  const BoxRequest* request = nullptr;
  SDL_Window* window = nullptr;
  uint32_t id = 0;
  std::vector<std::string> lines;
  std::vector<SDL_Rect> buttons;
  int focus = 0;
  int pressed = -1;
  int answer = -2;  // -2 while waiting
};

Box* g_box = nullptr;  // the open box (one at a time: boxes are modal)

// Breaks the text at newlines, then between words, filling each line as far as `width` pixels
// allow. A word too wide on its own still gets a line, unbroken. Both loops run while the index is
// at most the size, so empty text gives one empty line and a trailing newline adds one.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string para = text.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i <= para.size()) {
      size_t space = para.find(' ', i);
      if (space == std::string::npos) space = para.size();
      const std::string word = para.substr(i, space - i);
      const std::string tried = line.empty() ? word : line + " " + word;
      if (!line.empty() && TextWidth(tried) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      i = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void Paint(Box& b) {
  SDL_Surface* s = SDL_GetWindowSurface(b.window);
  if (!s) return;
  const int k = DisplayScale();
  Fill(s, SDL_Rect{0, 0, s->w, s->h}, kLightGrey);
  // Icon: a round sign, red for errors, blue otherwise, with its letter.
  const uint32_t colour = b.request->icon == Icon::kError ? 0xC00000 : 0x0000C0;
  const int r = 16 * k, cx = 12 * k + r, cy = 12 * k + r;
  for (int y = -r; y <= r; ++y) {
    // Half the width of the disc in this row: the largest whole number whose square plus y * y is
    // within r * r. With r = 16 that is 16 at y = 0 and 0 at y = 16.
    int half = 0;
    while ((half + 1) * (half + 1) + y * y <= r * r) ++half;
    Fill(s, SDL_Rect{cx - half, cy + y, 2 * half + 1, 1}, colour);
  }
  const char* sign = b.request->icon == Icon::kError ? "X" : b.request->icon == Icon::kQuestion ? "?" : "i";
  TTF_Font* font = UiFont();
  DrawText(s, sign, cx, cy + TTF_FontAscent(font) / 2 - 1, Align::kCentre, kWhite);
  int baseline = 12 * k + TTF_FontAscent(font);
  for (const std::string& line : b.lines) {
    DrawText(s, line, 12 * k + 2 * r + 12 * k, baseline, Align::kLeft, kBlack);
    baseline += TTF_FontLineSkip(font);
  }
  for (size_t i = 0; i < b.buttons.size(); ++i)
    DrawButton(s, b.buttons[i], b.request->buttons[i], int(i) == b.focus, int(i) == b.focus, int(i) == b.pressed);
  SDL_UpdateWindowSurface(b.window);
}

int ButtonAt(const Box& b, int x, int y) {
  for (size_t i = 0; i < b.buttons.size(); ++i) {
    const SDL_Rect& r = b.buttons[i];
    if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return int(i);
  }
  return -1;
}

void OnEvent(const SDL_Event& e, void* user) {
  Box& b = *static_cast<Box*>(user);
  const int n = int(b.buttons.size());
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) b.answer = b.request->escape_button;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) Paint(b);
      // Any negative escape index becomes -1 here, since an answer of -2 would keep the box
      // waiting.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && b.answer < 0) b.answer = -1;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_TAB) {
        // Adding n - 1 steps back without a negative remainder: with three buttons, Shift+Tab on
        // button 0 gives (0 + 2) % 3 = 2.
        b.focus = (b.focus + ((e.key.keysym.mod & KMOD_SHIFT) ? n - 1 : 1)) % n;
      } else if (k == SDLK_RIGHT || k == SDLK_DOWN) {
        b.focus = (b.focus + 1) % n;
      } else if (k == SDLK_LEFT || k == SDLK_UP) {
        b.focus = (b.focus + n - 1) % n;
      } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE) {
        b.answer = b.focus;
      } else if (k == SDLK_ESCAPE) {
        if (b.request->escape_button >= 0) b.answer = b.request->escape_button;
      } else if (k >= 'a' && k <= 'z') {
        // The OR with 0x20 turns an ASCII capital into a small letter, so "Yes" answers to y. When
        // labels share a first letter, the last one wins.
        for (int i = 0; i < n; ++i)
          if ((b.request->buttons[size_t(i)][0] | 0x20) == char(k)) b.answer = i;
      }
      Paint(b);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        b.pressed = ButtonAt(b, e.button.x, e.button.y);
        if (b.pressed >= 0) b.focus = b.pressed;
        Paint(b);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && b.pressed >= 0) {
        // A click counts only when it is released over the button where it began; dragging off the
        // button cancels it.
        if (ButtonAt(b, e.button.x, e.button.y) == b.pressed) b.answer = b.pressed;
        b.pressed = -1;
        Paint(b);
      }
      break;
    default: break;
  }
}

}  // namespace

int ShowDrawnBox(const BoxRequest& request, bool* failed) {
  *failed = false;
  // An empty button list is refused because the focus arithmetic divides by the count.
  // VideoAcquire comes last, so the earlier refusals have nothing to give back; after it, each way
  // out has to call VideoRelease.
  if (g_box || request.buttons.empty() || !VideoAcquire()) {
    *failed = true;
    return -1;
  }
  if (!UiFont()) {
    VideoRelease();
    *failed = true;
    return -1;
  }
  Box b;
  b.request = &request;
  const int k = DisplayScale();
  TTF_Font* font = UiFont();
  b.lines = Wrap(request.text, 420 * k);
  int text_w = 0;
  for (const std::string& l : b.lines) text_w = std::max(text_w, TextWidth(l));
  int bw = 75 * k;
  for (const std::string& l : request.buttons) bw = std::max(bw, TextWidth(PlainLabel(l)) + 16 * k);
  const int bh = 23 * k, gap = 6 * k, n = int(request.buttons.size());
  const int row = n * bw + (n - 1) * gap;
  // At scale 1, two buttons of 75 with a gap of 6 make a row of 156. With a short text the box
  // then gets its least width, 200, and the buttons start at 22 and 103.
  const int w = std::max({12 * k + 32 * k + 12 * k + text_w + 12 * k, row + 24 * k, 200 * k});
  const int text_h = std::max(int(b.lines.size()) * TTF_FontLineSkip(font), 32 * k);
  const int h = 12 * k + text_h + 16 * k + bh + 12 * k;
  for (int i = 0; i < n; ++i) b.buttons.push_back(SDL_Rect{(w - row) / 2 + i * (bw + gap), h - 12 * k - bh, bw, bh});
  b.focus = std::clamp(request.default_button, 0, n - 1);

  int x = int(SDL_WINDOWPOS_CENTERED), y = int(SDL_WINDOWPOS_CENTERED);
  if (request.parent) {
    int px, py, pw, ph;
    SDL_GetWindowPosition(request.parent, &px, &py);
    SDL_GetWindowSize(request.parent, &pw, &ph);
    x = px + (pw - w) / 2;
    y = py + (ph - h) / 2;
  }
  // Created hidden, so that the handler is registered and the window is modal before it is shown.
  b.window = SDL_CreateWindow(request.title.c_str(), x, y, w, h, SDL_WINDOW_HIDDEN);
  if (!b.window) {
    VideoRelease();
    *failed = true;
    return -1;
  }
  b.id = SDL_GetWindowID(b.window);
  g_box = &b;
  RegisterWindow(b.id, OnEvent, &b);
  SetModalWindow(b.id);
  SDL_ShowWindow(b.window);
  SDL_RaiseWindow(b.window);
  Paint(b);
  while (b.answer == -2) PumpEvents(100);
  // `b` goes out of scope on return, so the registration and g_box must both be cleared by then.
  // The handler is removed before its window is destroyed.
  SetModalWindow(0);
  UnregisterWindow(b.id);
  SDL_DestroyWindow(b.window);
  g_box = nullptr;
  VideoRelease();
  return b.answer;
}

SDL_Window* DrawnBoxWindow() { return g_box ? g_box->window : nullptr; }

SDL_Rect DrawnBoxButton(int index) {
  if (!g_box || index < 0 || index >= int(g_box->buttons.size())) return SDL_Rect{};
  return g_box->buttons[size_t(index)];
}

}  // namespace ui
