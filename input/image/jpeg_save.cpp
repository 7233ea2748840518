// JPEG through libjpeg: 24-bit colour at a quality from 1 to 100, also the frames of
// Motion-JPEG AVI files (each a complete picture with its own tables).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
// After the C headers it relies on.
#include <jpeglib.h>

#include "input/image/picture_save.h"

namespace input {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr, int) {}

// Everything that lives across the setjmp is held outside the function that calls it.
struct Encoder {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  bool created = false;
  ~Encoder() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(mem);
  }
};

bool Run(Encoder* e, const uint8_t* rgb, int32_t width, int32_t height, int quality) {
  e->cinfo.err = jpeg_std_error(&e->err.base);
  e->err.base.error_exit = OnError;
  e->err.base.emit_message = OnMessage;
  if (setjmp(e->err.jump)) return false;
  jpeg_create_compress(&e->cinfo);
  e->created = true;
  jpeg_mem_dest(&e->cinfo, &e->mem, &e->size);
  e->cinfo.image_width = JDIMENSION(width);
  e->cinfo.image_height = JDIMENSION(height);
  e->cinfo.input_components = 3;
  e->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  jpeg_start_compress(&e->cinfo, TRUE);
  while (e->cinfo.next_scanline < e->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(e->cinfo.next_scanline) * size_t(width) * 3);
    jpeg_write_scanlines(&e->cinfo, &row, 1);
  }
  jpeg_finish_compress(&e->cinfo);
  return true;
}

}  // namespace

bool JpegCodeRgb(const uint8_t* rgb, int32_t width, int32_t height, int quality, std::vector<uint8_t>* out) {
  Encoder e;
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  if (!Run(&e, rgb, width, height, quality)) return false;
  out->assign(e.mem, e.mem + e.size);
  return true;
}

bool JpegSave(const Picture& pic, int quality, std::vector<uint8_t>* out, std::string* error) {
  const std::vector<uint8_t> rgb = PictureRgb(pic);
  return JpegCodeRgb(rgb.data(), pic.width, pic.height, quality, out) ||
         picture_detail::Fail(error, "the JPEG coder failed");
}

}  // namespace input
