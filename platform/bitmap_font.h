// A small built-in 5x7 bitmap font (6x8 cells) for the statistics line, message boxes and built-in pictures.
#pragma once
#include <cstdint>
#include <string>

namespace veld::platform {

constexpr int kFontCellWidth = 6;
constexpr int kFontCellHeight = 8;

// Width in pixels of a text drawn with the font.
int FontTextWidth(const std::string& text);

// Draws `text` into a 32-bit pixel buffer (0x00RRGGBB words) with its top-left corner at
// (x, y), clipped to the buffer; set pixels get `ink`, the rest of each cell `paper`.
void FontDrawText(uint32_t* pixels, int width, int height, int pitch_words, int x, int y,
                  const std::string& text, uint32_t ink, uint32_t paper);

}  // namespace veld::platform
