// JPEG through libjpeg: grey pictures load as palettised pixels, colour ones as 24-bit pixels.
// Also decodes Motion-JPEG frames, whose Huffman tables may be left out (the library then
// uses the standard tables).

#include <csetjmp>
#include <cstdio>
#include <cstddef>
// After the C headers it relies on.
#include <jpeglib.h>
#include <cstring>

#include "input/image/jpeg_decode.h"
#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
void OnMessage(j_common_ptr, int) {}

// Everything that lives across the setjmp is held outside the function that calls it.
struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  bool created = false;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool ReadHeader(Decoder* dec, const uint8_t* d, size_t n) {
  dec->cinfo.err = jpeg_std_error(&dec->err.base);
  dec->err.base.error_exit = OnError;
  dec->err.base.emit_message = OnMessage;
  if (setjmp(dec->err.jump)) return false;
  jpeg_create_decompress(&dec->cinfo);
  dec->created = true;
  jpeg_mem_src(&dec->cinfo, d, static_cast<unsigned long>(n));
  if (jpeg_read_header(&dec->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  return true;
}

bool Decode(Decoder* dec, Picture* pic) {
  if (setjmp(dec->err.jump)) return false;
  jpeg_decompress_struct& c = dec->cinfo;
  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
  c.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&c);
  if (!Allocate(pic, int32_t(c.output_width), int32_t(c.output_height), grey ? 8 : 24, false) ||
      int(c.output_components) != (grey ? 1 : 3))
    return false;
  const size_t stride = size_t(c.output_width) * c.output_components;
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = &pic->pixels[size_t(c.output_scanline) * stride];
    if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&c);
  if (grey)
    for (int i = 0; i < 256; ++i) pic->palette[i][0] = pic->palette[i][1] = pic->palette[i][2] = uint8_t(i);
  return true;
}

bool Dimensions(const Decoder& dec) {
  return dec.cinfo.image_width >= 1 && dec.cinfo.image_height >= 1 &&
         dec.cinfo.image_width <= uint32_t(kMaxPictureSide) && dec.cinfo.image_height <= uint32_t(kMaxPictureSide);
}

}  // namespace

bool JpegInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return Fail(error, "not a JPEG file");
  Decoder dec;
  if (!ReadHeader(&dec, d, n)) return Fail(error, "JPEG header damaged");
  if (!Dimensions(dec)) return Fail(error, "JPEG size out of range");
  info->width = int32_t(dec.cinfo.image_width);
  info->height = int32_t(dec.cinfo.image_height);
  info->bits = dec.cinfo.num_components == 1 ? 8 : 24;
  info->bits_per_sample = 8;
  return true;
}

bool JpegLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return Fail(error, "not a JPEG file");
  Decoder dec;
  if (!ReadHeader(&dec, d, n)) return Fail(error, "JPEG header damaged");
  if (!Dimensions(dec)) return Fail(error, "JPEG size out of range");
  if (!Decode(&dec, pic)) return Fail(error, "JPEG data damaged");
  return true;
}

bool DecodeJpegFrame(const uint8_t* d, size_t n, Picture* pic) {
  std::string error;
  return JpegLoad(d, n, pic, &error);
}

}  // namespace input
