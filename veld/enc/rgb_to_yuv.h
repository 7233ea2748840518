// RGB pictures into the encoder's 4:2:0 planes, chosen so that the player's conversion back
// to RGB (24- and 32-bit formats) lands as near to the picture as it can.
#pragma once
#include <cstddef>
#include <cstdint>

namespace veld::enc {

// Converts a width x height picture of four bytes a pixel (R, G, B and a fourth byte that is
// ignored), rows rgba_pitch bytes apart, into luma (width x height) and chroma planes
// ((width + 1) / 2 x (height + 1) / 2). Each 2x2 square shares one chroma pair: the pair and
// the four luma samples are the ones whose conversion back has the least summed squared RGB
// error over the square's pixels (a local search around the exact linear inverse).
void EncRgbToYuv420(const uint8_t* rgba, int32_t width, int32_t height, size_t rgba_pitch, uint8_t* y,
                    size_t y_pitch, uint8_t* cb, uint8_t* cr, size_t c_pitch);

// The player's conversion of one sample triple to R, G, B (the 24- and 32-bit formats, which
// use no dither).
void EncYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t rgb[3]);

}  // namespace veld::enc
