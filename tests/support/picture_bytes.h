// JPEG (libjpeg) and PNG (libpng) pictures in memory, for tests that need sample files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace testsupport {

// A baseline JPEG of width x height pixels of `components` bytes each (3: red, green, blue;
// 1: grey), rows top to bottom.
inline std::vector<uint8_t> JpegBytes(const uint8_t* pixels, int width, int height, int components, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = uint32_t(width);
  c.image_height = uint32_t(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  const size_t row = size_t(width) * size_t(components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<uint8_t*>(pixels + size_t(c.next_scanline) * row);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// A PNG of width x height pixels in one of libpng's simple formats (PNG_FORMAT_RGB,
// PNG_FORMAT_RGBA, or PNG_FORMAT_RGB_COLORMAP with `colormap_entries` RGB entries).
inline std::vector<uint8_t> PngBytes(const uint8_t* pixels, int width, int height, uint32_t format,
                                     const void* colormap = nullptr, uint32_t colormap_entries = 0) {
  png_image im;
  std::memset(&im, 0, sizeof im);
  im.version = PNG_IMAGE_VERSION;
  im.width = uint32_t(width);
  im.height = uint32_t(height);
  im.format = format;
  im.colormap_entries = colormap_entries;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&im, nullptr, &size, 0, pixels, 0, colormap);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&im, out.data(), &size, 0, pixels, 0, colormap);
  out.resize(size);
  return out;
}

}  // namespace testsupport
