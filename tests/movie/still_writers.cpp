// The test writers of JPEG (libjpeg) and PNG (libpng) pictures.
#include "tests/movie/still_writers.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace stills {

// Both writers encode tightly packed RGB rows in memory, so rgb must hold width x height x 3
// bytes. Jpeg feeds libjpeg one row at a time, while Png asks libpng for the size first and then
// for the data.
Bytes Jpeg(const Bytes& rgb, int width, int height, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With mem null, libjpeg allocates and grows the buffer itself, so it is copied out and then
  // released with free.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = uint32_t(width);
  c.image_height = uint32_t(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<uint8_t*>(&rgb[size_t(c.next_scanline) * size_t(width) * 3]);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

Bytes Png(const Bytes& rgb, int width, int height) {
  png_image im;
  std::memset(&im, 0, sizeof im);
  im.version = PNG_IMAGE_VERSION;
  im.width = uint32_t(width);
  im.height = uint32_t(height);
  im.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // A null buffer makes this pass only compute the size; row stride 0 means packed rows.
  png_image_write_to_memory(&im, nullptr, &size, 0, rgb.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&im, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

}  // namespace stills
