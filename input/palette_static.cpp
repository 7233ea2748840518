// The 20 colours a 256-colour display reserves for itself, kept at both ends of the palette
// so that computed palettes leave the desktop's colours alone.
#include <cstring>

#include "input/palette_reduce.h"

namespace input {

const uint8_t kStaticColours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

void PutStaticColours(uint8_t palette[256][3]) {
  std::memcpy(palette[0], kStaticColours[0], 10 * 3);
  std::memcpy(palette[246], kStaticColours[10], 10 * 3);
}

}  // namespace input
