// One JPEG frame (a Motion-JPEG frame of a movie) into a picture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "input/image/picture.h"

namespace input {
bool DecodeJpegFrame(const uint8_t* data, size_t size, Picture* picture);
}
