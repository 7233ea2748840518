// Shared by veldtool's picture outputs: converting the decoded frame into one of the
// destination formats and writing RGB pictures as PNG files.
#pragma once
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "veld/convert/veld_convert.h"
#include "veld/format/veld_movie.h"

namespace veldtool {

// `veldtool decode FILE --rgb OUT --format NAME | --png DIR` (cmd_frames.cpp).
int RunDecodeFrames(int argc, char** argv);

// One converted frame: OutWidth x OutHeight pixels, rows of `pitch` bytes, top-down. A Yv12
// frame is its luma rows followed by the V and U planes at half pitch and half height.
struct ConvertedFrame {
  int32_t width = 0, height = 0, pitch = 0, rows = 0;
  std::vector<uint8_t> bytes;
};

// Converts the movie's decoded frame as a whole into `format` (with extra copy flags).
inline bool ConvertDecodedFrame(VeldMovie* movie, uint32_t format, uint32_t flags, ConvertedFrame* out) {
  const int32_t w = movie->OutWidth, h = movie->OutHeight;
  if (w <= 0 || h <= 0 || format >= VELD_DEST_FORMAT_COUNT) return false;
  out->width = w;
  out->height = h;
  if (format == Yv12) {
    // Planar output needs whole chroma samples: even pitch and an even number of rows.
    out->pitch = (w + 1) & ~1;
    out->rows = (h + 1) & ~1;
    out->bytes.assign(size_t(out->pitch) * size_t(out->rows) * 3 / 2, 0);
  } else {
    out->pitch = w * veld::convert::BytesPerPixel(format);
    out->rows = h;
    out->bytes.assign(size_t(out->pitch) * size_t(h), 0);
  }
  VeldConvertWholeFrame(movie, format | flags | VELD_COPY_WHOLE, out->bytes.data(), out->pitch, out->rows, 0, 0);
  return true;
}

// Writes 8-bit RGB (3 channels) or RGBA (4 channels) rows as a PNG file.
inline bool WritePng(const std::string& path, const ConvertedFrame& frame, int channels, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    *error = "out of memory";
    return false;
  }
  std::vector<png_bytep> rows(size_t(frame.height));
  for (int32_t y = 0; y < frame.height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(frame.bytes.data() + size_t(y) * size_t(frame.pitch));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    *error = "cannot write " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Writes the movie's decoded frame as a PNG: RGB, or RGBA when the movie was opened with
// its alpha plane.
inline bool WriteFramePng(VeldMovie* movie, const std::string& path, std::string* error) {
  const bool alpha = (movie->EffectiveFlags & VELD_OPEN_WITH_ALPHA) != 0;
  ConvertedFrame frame;
  // Rgba32 is 0xAABBGGRR in a little-endian word: the bytes R, G, B, A.
  if (!ConvertDecodedFrame(movie, alpha ? Rgba32 : Rgb24, 0, &frame)) {
    *error = "the frame has no pixels";
    return false;
  }
  return WritePng(path, frame, alpha ? 4 : 3, error);
}

}  // namespace veldtool
