// PNG through libpng's simplified writer: RGB pixels, or a 256-entry colour map for 8-bit
// pictures.
#include <png.h>

#include <cstring>

#include "input/image/picture_save.h"

namespace input {

bool PngSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error) {
  png_image im;
  std::memset(&im, 0, sizeof im);
  im.version = PNG_IMAGE_VERSION;
  im.width = png_uint_32(pic.width);
  im.height = png_uint_32(pic.height);
  const bool mapped = pic.depth == 8;
  im.format = mapped ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
  if (mapped) im.colormap_entries = 256;
  const void* map = mapped ? static_cast<const void*>(pic.palette) : nullptr;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&im, nullptr, &size, 0, pic.pixels.data(), 0, map))
    return picture_detail::Fail(error, "the PNG coder failed");
  out->resize(size_t(size));
  if (!png_image_write_to_memory(&im, out->data(), &size, 0, pic.pixels.data(), 0, map)) {
    png_image_free(&im);
    return picture_detail::Fail(error, "the PNG coder failed");
  }
  out->resize(size_t(size));
  return true;
}

}  // namespace input
