// SDL video and text for the windows of the library: start-up, the font, and drawing of
// text and push buttons onto a window's surface.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace ui {

// Starts SDL video and the font library (counted; every successful call needs a release).
// False when no display can be used.
bool VideoAcquire();
void VideoRelease();

// Size of one unit of the window metrics: the display's pixels per 96-dpi pixel, 1 to 4.
int DisplayScale();
// The user-interface font (a sans-serif face from the system's font package, or the file
// named by TOVUTIL_FONT); null when none could be loaded, in which case text is not drawn.
TTF_Font* UiFont();

constexpr uint32_t kLightGrey = 0xC0C0C0;
constexpr uint32_t kDarkGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

void Fill(SDL_Surface* s, const SDL_Rect& r, uint32_t rgb);
// Text width in pixels ('&' marks are not counted when `mnemonic` is set).
int TextWidth(const std::string& text);
enum class Align { kLeft, kCentre };
// Draws one line of text with its baseline at `baseline`; x is the left edge or the centre.
// With `mnemonic`, '&' is dropped and the character after it underlined ("&&" is one '&').
void DrawText(SDL_Surface* s, const std::string& text, int x, int baseline, Align align,
              uint32_t rgb, bool mnemonic = false);
// A push button: raised (or sunken while pressed), with the black frame of the default
// button and the dotted focus frame.
void DrawButton(SDL_Surface* s, const SDL_Rect& r, const std::string& label, bool is_default,
                bool focused, bool pressed);

// The label without its '&' marks, and the key its mnemonic stands for (0 if none).
std::string PlainLabel(const std::string& label);
char MnemonicKey(const std::string& label);

}  // namespace ui
