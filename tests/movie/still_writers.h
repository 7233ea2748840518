// JPEG and PNG pictures of 24-bit RGB pixels, for the still-picture sample formats.
#pragma once
#include <cstdint>
#include <vector>

namespace stills {

using Bytes = std::vector<uint8_t>;

Bytes Jpeg(const Bytes& rgb, int width, int height, int quality);
Bytes Png(const Bytes& rgb, int width, int height);

}  // namespace stills
