/*
 * Draws the closing logo and the demo movie's frames into an in-memory pixel array. Shapes and
 * letters reach the array through Fill, which clips to the picture, so callers may pass rectangles
 * that hang over an edge. Single pixels set through At have no such check and must lie inside. Hue
 * supplies the moving and graded colours.
 */
#include "player/assets/drawn_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/bitmap_font.h"

namespace veldplay {

void Picture::Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  // Clipping both ends first means a rectangle wholly outside, or one with no width or height,
  // gives an empty loop instead of a bad index.
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  for (int32_t j = y0; j < y1; ++j)
    for (int32_t i = x0; i < x1; ++i) At(i, j) = colour;
}

void Picture::Text(int32_t x, int32_t y, int32_t scale, const std::string& text, uint32_t colour) {
  const int32_t w = veld::platform::FontTextWidth(text), h = veld::platform::kFontCellHeight;
  if (w <= 0) return;
  // The text is first drawn at its natural size into a zeroed scratch mask; each non-zero cell
  // then becomes one scale x scale square.
  std::vector<uint32_t> cells(static_cast<size_t>(w) * h, 0);
  veld::platform::FontDrawText(cells.data(), w, h, w, 0, 0, text, 1, 0);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i)
      if (cells[static_cast<size_t>(j) * w + i]) Fill(x + i * scale, y + j * scale, scale, scale, colour);
}

void Picture::CentredText(int32_t y, int32_t scale, const std::string& text, uint32_t colour) {
  Text((width - veld::platform::FontTextWidth(text) * scale) / 2, y, scale, text, colour);
}

uint32_t Hue(int32_t h) {
  // The second remainder brings negative hues into range: -1 becomes 1535, which is sector 5 with
  // f = 255, giving pure red just as hue 0 does.
  h = ((h % 1536) + 1536) % 1536;
  const uint32_t f = static_cast<uint32_t>(h % 256);
  uint32_t r = 0, g = 0, b = 0;
  switch (h / 256) {
    case 0: r = 255; g = f; break;
    case 1: r = 255 - f; g = 255; break;
    case 2: g = 255; b = f; break;
    case 3: g = 255 - f; b = 255; break;
    case 4: r = f; b = 255; break;
    default: r = 255; b = 255 - f; break;
  }
  return (r << 16) | (g << 8) | b;
}

Picture DrawLogo(const std::string& address) {
  Picture p(224, 252, 0x000000);
  // The brand mark: a "V" of two slanted bars in warm colours over a dark disc.
  const int32_t cx = 112, cy = 86;
  for (int32_t y = 0; y < 252; ++y)
    for (int32_t x = 0; x < 224; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d < 72) {
        // The shade falls from 40 at the centre to 11 at the rim, so it stays positive for the
        // unsigned cast.
        const uint32_t shade = static_cast<uint32_t>(40 - d * 0.4);
        p.At(x, y) = (shade << 16) | (shade << 8) | (shade + 24);
      }
      if (d >= 72 && d < 76) p.At(x, y) = 0xE0A020;
    }
  for (int32_t y = 36; y < 140; ++y) {
    const int32_t t = y - 36;  // 0..103
    // Half the gap between the bars shrinks from 52 to 1, so the left bar starts at x = 48 in the
    // top row and at 99 in the bottom one, where the two bars overlap.
    const int32_t half = 52 - t / 2;
    const uint32_t colour = Hue(40 + t);  // orange to yellow
    p.Fill(cx - half - 12, y, 14, 1, colour);
    p.Fill(cx + half - 2, y, 14, 1, Hue(60 + t));
  }
  p.CentredText(172, 4, "VELD", 0xF0F0F0);
  p.CentredText(208, 2, "video player", 0xE0A020);
  std::string shown = address;
  const size_t scheme = shown.find("://");
  if (scheme != std::string::npos) shown = shown.substr(scheme + 3);
  p.CentredText(236, 1, shown, 0x9090B0);
  return p;
}

Picture DrawDemoFrame(int32_t width, int32_t height, int32_t index, int32_t count) {
  Picture p(width, height);
  // The hue shift makes one full turn over `count` frames (frame 45 of 90 shifts by 768), so the
  // colours run on smoothly when the movie loops.
  const int32_t shift = index * 1536 / std::max(count, 1);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) p.At(x, y) = Hue(x * 1536 / width + y * 3 + shift);
  // A white square travelling across, and the title.
  const int32_t side = height / 5;
  // Dividing by count - 1 puts the square flush right in the last frame: at 320 x 240 it goes from
  // 0 to 272. The max keeps a one-frame movie from dividing by zero.
  const int32_t sx = (width - side) * index / std::max(count - 1, 1);
  p.Fill(sx, (height - side) / 2, side, side, 0xFFFFFF);
  p.CentredText(16, 3, "Veld demo", 0x101010);
  return p;
}

}  // namespace veldplay
