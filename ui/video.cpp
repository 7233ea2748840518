// SDL start-up and software drawing onto window surfaces. Drawing goes to the window's own
// surface (no renderer), which works on every video driver, including the headless ones.
#include "ui/video.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace ui {
namespace {

std::mutex g_lock;
int g_users = 0;
TTF_Font* g_font = nullptr;
int g_scale = 1;

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

bool IsFile(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

TTF_Font* OpenFont(int pixels) {
  const char* chosen = std::getenv("TOVUTIL_FONT");
  if (!IsFile(chosen)) {
    chosen = nullptr;
    for (const char* f : kFontFiles)
      if (IsFile(f)) {
        chosen = f;
        break;
      }
  }
  if (!chosen) return nullptr;
  // TTF sizes are points at 72 dpi, so points equal pixels.
  return TTF_OpenFont(chosen, pixels);
}

Uint32 Map(SDL_Surface* s, uint32_t rgb) {
  return SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
}

// Drops '&' marks; sets *underline to the byte offset of the marked character.
std::string StripMarks(const std::string& label, size_t* underline) {
  std::string out;
  *underline = std::string::npos;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) {
      ++i;
      if (label[i] != '&' && *underline == std::string::npos) *underline = out.size();
    }
    out += label[i];
  }
  return out;
}

// Windows were wanted but cannot be had: the calls go on in their terminal form, and the
// first time that happens stderr says why.
void SayNoWindows(const char* why) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "tovutil: no windows (%s); using the terminal\n", why && *why ? why : "no display");
}

}  // namespace

bool VideoAcquire() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_users > 0) {
    ++g_users;
    return true;
  }
  // The library must not take over the host program's Ctrl-C.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_DEFAULT);
  // Closing a window is a question to the job, never a request to end the program.
  SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_DEFAULT);
  // The windows draw small pictures in software: the system's own window surface does, and
  // no 3D renderer (with its threads and, without a graphics card, a software rasteriser)
  // is started behind each window.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SayNoWindows(SDL_GetError());
    return false;
  }
  if (TTF_Init() != 0) {
    SayNoWindows(TTF_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  float ddpi = 0, hdpi = 0, vdpi = 0;
  g_scale = 1;
  if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && vdpi > 0) {
    g_scale = static_cast<int>(vdpi / 96.0f + 0.25f);
    if (g_scale < 1) g_scale = 1;
    if (g_scale > 4) g_scale = 4;
  }
  g_font = OpenFont(13 * g_scale);
  g_users = 1;
  return true;
}

void VideoRelease() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_users == 0 || --g_users > 0) return;
  if (g_font) TTF_CloseFont(g_font);
  g_font = nullptr;
  TTF_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int DisplayScale() { return g_scale; }

TTF_Font* UiFont() { return g_font; }

void Fill(SDL_Surface* s, const SDL_Rect& r, uint32_t rgb) { SDL_FillRect(s, &r, Map(s, rgb)); }

std::string PlainLabel(const std::string& label) {
  size_t u;
  return StripMarks(label, &u);
}

char MnemonicKey(const std::string& label) {
  size_t u;
  const std::string plain = StripMarks(label, &u);
  if (u == std::string::npos) return 0;
  char c = plain[u];
  if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return c;
}

int TextWidth(const std::string& text) {
  int w = 0, h = 0;
  if (!g_font || text.empty() || TTF_SizeUTF8(g_font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

void DrawText(SDL_Surface* s, const std::string& text, int x, int baseline, Align align,
              uint32_t rgb, bool mnemonic) {
  size_t underline = std::string::npos;
  const std::string plain = mnemonic ? StripMarks(text, &underline) : text;
  if (!g_font || plain.empty()) return;
  const SDL_Color colour{Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 255};
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(g_font, plain.c_str(), colour);
  if (!glyphs) return;
  SDL_Rect at{align == Align::kCentre ? x - glyphs->w / 2 : x, baseline - TTF_FontAscent(g_font), glyphs->w,
              glyphs->h};
  SDL_BlitSurface(glyphs, nullptr, s, &at);
  if (underline != std::string::npos) {
    const std::string before = plain.substr(0, underline);
    size_t next = underline + 1;
    while (next < plain.size() && (static_cast<unsigned char>(plain[next]) & 0xC0) == 0x80) ++next;
    const int left = TextWidth(before);
    const int width = TextWidth(plain.substr(0, next)) - left;
    Fill(s, SDL_Rect{at.x + left, baseline + 2, width, 1}, rgb);
  }
  SDL_FreeSurface(glyphs);
}

void DrawButton(SDL_Surface* s, const SDL_Rect& r, const std::string& label, bool is_default,
                bool focused, bool pressed) {
  SDL_Rect face = r;
  if (is_default) {
    Fill(s, r, kBlack);
    face = SDL_Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
  }
  if (face.w < 4 || face.h < 4) return;
  if (pressed) {
    Fill(s, face, kDarkGrey);
    Fill(s, SDL_Rect{face.x + 1, face.y + 1, face.w - 2, face.h - 2}, kLightGrey);
  } else {
    Fill(s, face, kBlack);  // outer shadow, bottom and right
    Fill(s, SDL_Rect{face.x, face.y, face.w - 1, face.h - 1}, kWhite);
    Fill(s, SDL_Rect{face.x + 1, face.y + 1, face.w - 2, face.h - 2}, kDarkGrey);
    Fill(s, SDL_Rect{face.x + 1, face.y + 1, face.w - 3, face.h - 3}, kLightGrey);
  }
  const int shift = pressed ? 1 : 0;
  const int ascent = g_font ? TTF_FontAscent(g_font) : 0;
  const int height = g_font ? TTF_FontHeight(g_font) : 0;
  const int baseline = face.y + (face.h - height) / 2 + ascent + shift;
  DrawText(s, label, face.x + face.w / 2 + shift, baseline, Align::kCentre, kBlack, true);
  if (focused) {
    // Dotted frame inside the face.
    const SDL_Rect f{face.x + 4, face.y + 4, face.w - 8, face.h - 8};
    for (int x = f.x; x < f.x + f.w; x += 2) {
      Fill(s, SDL_Rect{x, f.y, 1, 1}, kBlack);
      Fill(s, SDL_Rect{x, f.y + f.h - 1, 1, 1}, kBlack);
    }
    for (int y = f.y; y < f.y + f.h; y += 2) {
      Fill(s, SDL_Rect{f.x, y, 1, 1}, kBlack);
      Fill(s, SDL_Rect{f.x + f.w - 1, y, 1, 1}, kBlack);
    }
  }
}

}  // namespace ui
