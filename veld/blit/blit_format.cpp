// Pixel layouts of surfaces as destination formats, and black for each format.
#include <SDL.h>

#include <cstring>

#include "veld/blit/blit_internal.h"

namespace veld::blit {

namespace {
// The bits field is the storage size of a pixel, not its count of colour bits, and format is the
// destination format number.
struct MaskEntry {
  int32_t bits;
  uint32_t r, g, b, a;
  int32_t format;
};
constexpr MaskEntry kMasks[] = {
    {24, 0xFF0000, 0x00FF00, 0x0000FF, 0, 1},
    {24, 0x0000FF, 0x00FF00, 0xFF0000, 0, 2},
    {32, 0xFF0000, 0x00FF00, 0x0000FF, 0, 3},
    {32, 0x0000FF, 0x00FF00, 0xFF0000, 0, 4},
    {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, 5},
    {32, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF000000, 6},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000, 7},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000, 8},
    {16, 0x7C00, 0x03E0, 0x001F, 0, 9},
    {16, 0xF800, 0x07E0, 0x001F, 0, 10},
    {16, 0xFC00, 0x03E0, 0x001F, 0, 11},
    {16, 0xFC00, 0x03F0, 0x000F, 0, 12},
};
}  // namespace

int32_t FormatFromMasks(int32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  // 15-bit layouts occupy 16 bits and are listed that way in the table.
  if (bits == 15) bits = 16;
  for (const MaskEntry& e : kMasks) {
    // Alpha must match too: the same 32-bit colour masks give format 3 without an alpha mask and 5
    // with one.
    if (e.bits == bits && e.r == r && e.g == g && e.b == b && e.a == a) return e.format;
  }
  return -1;
}

void FillBlack(uint8_t* buffer, int32_t pitch, int32_t width, int32_t rows, int32_t format) {
  if (!buffer || pitch <= 0 || width <= 0 || rows <= 0) return;
  if (format == 15) {
    // Chroma sizes round up so that odd edges are covered: 5 x 3 pixels need two planes of 3 x 2
    // samples. The buffer must hold rows * pitch bytes of luma plus 2 * ch rows of half the pitch.
    int32_t cw = (width + 1) / 2, ch = (rows + 1) / 2, cp = pitch / 2;
    for (int32_t y = 0; y < rows; ++y) std::memset(buffer + int64_t{y} * pitch, 16, width);
    uint8_t* chroma = buffer + int64_t{rows} * pitch;
    // Both chroma planes take the same value and lie back to back, so one loop over 2 * ch rows
    // fills them.
    for (int32_t y = 0; y < 2 * ch; ++y) std::memset(chroma + int64_t{y} * cp, 128, cw);
    return;
  }
  if (format == 13 || format == 14) {
    // Y = 0, U = V = 128: words 0x8000 (Y first) or 0x0080 (chroma first) per pixel.
    uint8_t y_byte = format == 13 ? 0x00 : 0x80;
    uint8_t c_byte = format == 13 ? 0x80 : 0x00;
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* row = buffer + int64_t{y} * pitch;
      // Working per pixel rather than per pixel pair lets odd widths come out right.
      for (int32_t x = 0; x < width; ++x) {
        row[2 * x] = y_byte;
        row[2 * x + 1] = c_byte;
      }
    }
    return;
  }
  // Formats 7 to 12 take two bytes per pixel. Zero bytes are black for the RGB formats, and those
  // with alpha get alpha 0 as well; format 0 gets palette index 0.
  int32_t bytes = format == 0 ? 1 : format <= 2 ? 3 : format <= 6 ? 4 : 2;
  for (int32_t y = 0; y < rows; ++y) std::memset(buffer + int64_t{y} * pitch, 0, int64_t{width} * bytes);
}

}  // namespace veld::blit

extern "C" int32_t BlitSurfaceFormat(uint32_t sdl_pixel_format) {
  switch (sdl_pixel_format) {
    case SDL_PIXELFORMAT_YUY2: return 13;
    case SDL_PIXELFORMAT_UYVY: return 14;
    case SDL_PIXELFORMAT_YV12: return 15;
    case SDL_PIXELFORMAT_INDEX8: return 0;
    case SDL_PIXELFORMAT_BGR24: return 1;  // bytes B, G, R
    case SDL_PIXELFORMAT_RGB24: return 2;  // bytes R, G, B
    default: break;
  }
  // Other YUV and palette layouts have no colour masks to compare, so they are turned away here.
  if (SDL_ISPIXELFORMAT_FOURCC(sdl_pixel_format) || SDL_ISPIXELFORMAT_INDEXED(sdl_pixel_format)) return -1;
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (!SDL_PixelFormatEnumToMasks(sdl_pixel_format, &bpp, &r, &g, &b, &a)) return -1;
  // The size comes from the bytes per pixel, not from bpp: SDL's RGB555 has 15 significant bits
  // but two bytes, so it is looked up as 16 and gives format 9.
  return veld::blit::FormatFromMasks(SDL_BYTESPERPIXEL(sdl_pixel_format) * 8, r, g, b, a);
}
