// Pictures drawn by code and turned into Veld movies: the closing logo and the demo movie.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace veldplay {

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, row by row

  Picture(int32_t w, int32_t h, uint32_t colour = 0) : width(w), height(h), rgb(static_cast<size_t>(w) * h, colour) {}
  uint32_t& At(int32_t x, int32_t y) { return rgb[static_cast<size_t>(y) * width + x]; }
  uint32_t At(int32_t x, int32_t y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
  // Text in the built-in font, each font pixel drawn as a scale x scale square.
  void Text(int32_t x, int32_t y, int32_t scale, const std::string& text, uint32_t colour);
  void CentredText(int32_t y, int32_t scale, const std::string& text, uint32_t colour);
};

// The closing logo's picture (224 x 252).
Picture DrawLogo(const std::string& address);
// Frame `index` of the demo movie's moving colours.
Picture DrawDemoFrame(int32_t width, int32_t height, int32_t index, int32_t count);

// A colour from hue (0..1535), full saturation and value.
uint32_t Hue(int32_t h);

}  // namespace veldplay
