// PNG through libpng's simplified reader: palette and grey pictures of up to 8 bits load as
// palettised pixels, the rest as 24-bit pixels with their alpha when asked for.
#include <png.h>

#include <cstring>

#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

// libpng wants the struct zeroed and its version set before reading starts. The destructor frees
// libpng's state on each way out of PngInfo and PngLoad.
struct PngImage {
  png_image image;
  PngImage() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
};

bool Begin(const uint8_t* d, size_t n, PngImage* png, std::string* error) {
  if (n < 8 || png_sig_cmp(d, 0, 8) != 0) return Fail(error, "not a PNG file");
  // Fills in size and format but decodes no pixels. libpng keeps the pointer to d, so the bytes
  // must stay valid until png_image_finish_read.
  if (!png_image_begin_read_from_memory(&png->image, d, n)) return Fail(error, "PNG file damaged");
  if (png->image.width < 1 || png->image.height < 1 || png->image.width > uint32_t(kMaxPictureSide) ||
      png->image.height > uint32_t(kMaxPictureSide))
    return Fail(error, "PNG size out of range");
  return true;
}

// Colour bits the file holds: palette and grey pictures of 8 bits or fewer count as 8.
int32_t ColourBits(const png_image& im) {
  if ((im.format & PNG_FORMAT_FLAG_COLORMAP) || !(im.format & PNG_FORMAT_FLAG_COLOR)) return 8;
  return 24;
}

}  // namespace

bool PngInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  PngImage png;
  if (!Begin(d, n, &png, error)) return false;
  info->width = int32_t(png.image.width);
  info->height = int32_t(png.image.height);
  info->bits = ColourBits(png.image);
  info->alpha_bits = (png.image.format & PNG_FORMAT_FLAG_ALPHA) ? 8 : 0;
  info->bits_per_sample = 8;
  return true;
}

bool PngLoad(const uint8_t* d, size_t n, bool want_alpha, Picture* pic, std::string* error) {
  PngImage png;
  if (!Begin(d, n, &png, error)) return false;
  // Read now, because image.format is overwritten below with the layout wanted from libpng.
  const bool has_alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool alpha = want_alpha && has_alpha;
  // When alpha is asked for, a palette picture that has it becomes 24-bit pixels plus an alpha
  // plane.
  const bool palettised = ColourBits(png.image) == 8 && !alpha;
  const int32_t w = int32_t(png.image.width), h = int32_t(png.image.height);
  if (!Allocate(pic, w, h, palettised ? 8 : 24, alpha)) return Fail(error, "PNG size out of range");
  if (palettised) {
    png.image.format = PNG_FORMAT_RGB_COLORMAP;
    png_color map[256];
    std::memset(map, 0, sizeof map);
    // The stride w means one byte per pixel without padding, as Picture stores its rows. Map
    // entries that libpng does not fill stay black.
    if (!png_image_finish_read(&png.image, nullptr, pic->pixels.data(), w, map))
      return Fail(error, "PNG data damaged");
    for (int i = 0; i < 256; ++i) {
      pic->palette[i][0] = map[i].red;
      pic->palette[i][1] = map[i].green;
      pic->palette[i][2] = map[i].blue;
    }
    return true;
  }
  png.image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // The zeros matter when the file has alpha but none was asked for: given no background, libpng
  // blends the pixels onto what the buffer holds, here black.
  std::vector<uint8_t> buf(size_t(w) * size_t(h) * (alpha ? 4 : 3));
  if (!png_image_finish_read(&png.image, nullptr, buf.data(), 0, nullptr)) return Fail(error, "PNG data damaged");
  if (!alpha) {
    pic->pixels.swap(buf);
    return true;
  }
  // Splits R, G, B, A into the two planes: for pixel 2, bytes 8 to 10 go to pixels 6 to 8 and byte
  // 11 goes to alpha[2].
  for (size_t i = 0, area = size_t(w) * size_t(h); i < area; ++i) {
    std::memcpy(&pic->pixels[i * 3], &buf[i * 4], 3);
    pic->alpha[i] = buf[i * 4 + 3];
  }
  return true;
}

}  // namespace input
