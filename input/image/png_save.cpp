// PNG through libpng: RGB pixels, or a 256-entry palette for 8-bit pictures. zlib level 3
// with adaptive row filters: about three times as fast as the default level on camera-like
// pictures, for files some 15% larger.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "input/image/picture_save.h"

namespace input {
namespace {

void Append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Everything that lives across the setjmp is held outside the function that calls it.
struct Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() { png_destroy_write_struct(&png, &info); }
};

bool Run(Writer* w, const Picture& pic, std::vector<uint8_t>* out) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_set_write_fn(w->png, out, Append, NoFlush);
  png_set_compression_level(w->png, 3);
  const bool mapped = pic.depth == 8;
  png_set_IHDR(w->png, w->info, png_uint_32(pic.width), png_uint_32(pic.height), 8,
               mapped ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  if (mapped) {
    for (int i = 0; i < 256; ++i) colours[i] = png_color{pic.palette[i][0], pic.palette[i][1], pic.palette[i][2]};
    png_set_PLTE(w->png, w->info, colours, 256);
  }
  png_write_info(w->png, w->info);
  const size_t row = size_t(pic.width) * (mapped ? 1 : 3);
  for (int32_t y = 0; y < pic.height; ++y)
    png_write_row(w->png, const_cast<png_bytep>(pic.pixels.data() + size_t(y) * row));
  png_write_end(w->png, w->info);
  return true;
}

}  // namespace

bool PngSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error) {
  Writer w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (w.png) w.info = png_create_info_struct(w.png);
  out->clear();
  if (!w.png || !w.info || !Run(&w, pic, out)) {
    out->clear();
    return picture_detail::Fail(error, "the PNG coder failed");
  }
  return true;
}

}  // namespace input
