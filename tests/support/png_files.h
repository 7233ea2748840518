// Writing test pictures as PNG files (needs libpng).
#pragma once
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// Writes w x h pixels row by row, of three bytes (red, green, blue) or, with `alpha`, four
// (then alpha); false on failure.
inline bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& pixels, bool alpha = false) {
  png_image img;
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  return png_image_write_to_file(&img, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace testsupport
