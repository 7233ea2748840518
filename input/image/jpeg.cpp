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

// base must stay the first member: libjpeg knows only a pointer to it, and OnError casts that
// pointer back to the whole struct to reach jump.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg expects error_exit not to return. The jump lands in whichever of ReadHeader and Decode
// last called setjmp, and that function then returns false.
void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
// Swallows warnings, so damage that libjpeg only warns about does not stop the decoding.
void OnMessage(j_common_ptr, int) {}

// Everything that lives across the setjmp is held outside the function that calls it.
struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  // Set only after jpeg_create_decompress has returned, so the destructor does not hand libjpeg a
  // struct that was never set up.
  bool created = false;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool ReadHeader(Decoder* dec, const uint8_t* d, size_t n) {
  // jpeg_std_error fills in every handler, so the two replacements come after it. All of this
  // precedes jpeg_create_decompress, which may itself report an error.
  dec->cinfo.err = jpeg_std_error(&dec->err.base);
  dec->err.base.error_exit = OnError;
  dec->err.base.emit_message = OnMessage;
  if (setjmp(dec->err.jump)) return false;
  jpeg_create_decompress(&dec->cinfo);
  dec->created = true;
  // The bytes are not copied: d has to stay valid until Decode has finished with the same Decoder.
  jpeg_mem_src(&dec->cinfo, d, static_cast<unsigned long>(n));
  if (jpeg_read_header(&dec->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  return true;
}

// The standard Huffman tables, for Motion-JPEG frames that leave theirs out.
const uint8_t kDcLumBits[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDcChromBits[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcVals[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcLumBits[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t kAcLumVals[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t kAcChromBits[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t kAcChromVals[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Leaves a table that the stream brought along untouched and fills only an empty slot. bits[k] is
// the number of codes of k bits, so the entries must add up to count: for kDcLumBits 1 + 5 + 6 * 1
// = 12.
void FillTable(j_decompress_ptr c, JHUFF_TBL** slot, const uint8_t bits[17], const uint8_t* vals, size_t count) {
  if (*slot) return;
  *slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(c));
  std::memcpy((*slot)->bits, bits, 17);
  std::memset((*slot)->huffval, 0, sizeof((*slot)->huffval));
  std::memcpy((*slot)->huffval, vals, count);
  (*slot)->sent_table = FALSE;
}

// Slot 0 gets the luminance tables, slot 1 the chrominance ones. This has to run after the header,
// when tables found ahead of the scan are already in their slots, and before
// jpeg_start_decompress, which needs them.
void FillStandardTables(j_decompress_ptr c) {
  FillTable(c, &c->dc_huff_tbl_ptrs[0], kDcLumBits, kDcVals, 12);
  FillTable(c, &c->dc_huff_tbl_ptrs[1], kDcChromBits, kDcVals, 12);
  FillTable(c, &c->ac_huff_tbl_ptrs[0], kAcLumBits, kAcLumVals, 162);
  FillTable(c, &c->ac_huff_tbl_ptrs[1], kAcChromBits, kAcChromVals, 162);
}

bool Decode(Decoder* dec, Picture* pic) {
  // The jump target is set again because the one from ReadHeader belongs to a call that has
  // returned, and jumping there would be undefined.
  if (setjmp(dec->err.jump)) return false;
  jpeg_decompress_struct& c = dec->cinfo;
  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
  // Has to be chosen before jpeg_start_decompress. A source that libjpeg cannot turn into RGB,
  // such as CMYK, ends in OnError.
  c.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  FillStandardTables(&c);
  jpeg_start_decompress(&c);
  // The component check keeps the row length libjpeg writes equal to the one Allocate made room
  // for.
  if (!Allocate(pic, int32_t(c.output_width), int32_t(c.output_height), grey ? 8 : 24, false) ||
      int(c.output_components) != (grey ? 1 : 3))
    return false;
  const size_t stride = size_t(c.output_width) * c.output_components;
  while (c.output_scanline < c.output_height) {
    // libjpeg advances output_scanline itself and writes straight into the picture: 5 colour
    // pixels give a stride of 15, so row 2 starts at byte 30.
    JSAMPROW row = &pic->pixels[size_t(c.output_scanline) * stride];
    if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
  }
  // Raises an error when rows are still missing, so leaving the loop early also ends in false.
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
  // Pictures of four components count as 24 bits too.
  info->bits = dec.cinfo.num_components == 1 ? 8 : 24;
  info->bits_per_sample = 8;
  return true;
}

bool JpegLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return Fail(error, "not a JPEG file");
  Decoder dec;
  if (!ReadHeader(&dec, d, n)) return Fail(error, "JPEG header damaged");
  // Comes before Decode so that an oversized picture is refused before memory is taken for its
  // pixels.
  if (!Dimensions(dec)) return Fail(error, "JPEG size out of range");
  // On failure pic may already be resized and hold the rows decoded so far.
  if (!Decode(&dec, pic)) return Fail(error, "JPEG data damaged");
  return true;
}

bool DecodeJpegFrame(const uint8_t* d, size_t n, Picture* pic) {
  std::string error;
  return JpegLoad(d, n, pic, &error);
}

}  // namespace input
