// BMP: a 40-byte information header, the 256-entry colour table for 8-bit pictures, rows
// bottom-up padded to four bytes, no compression.
#include "input/image/picture_save.h"

namespace input {
namespace {
void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
}  // namespace

bool BmpSave(const Picture& pic, std::vector<uint8_t>* out, std::string*) {
  const uint32_t bits = uint32_t(pic.depth);
  const uint32_t row = ((bits * uint32_t(pic.width) + 31) / 32) * 4;
  const uint32_t image = row * uint32_t(pic.height);
  const uint32_t table = bits == 8 ? 1024 : 0;
  const uint32_t offset = 14 + 40 + table;
  out->reserve(offset + image);
  out->push_back('B');
  out->push_back('M');
  Put32(out, offset + image);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, uint32_t(pic.width));
  Put32(out, uint32_t(pic.height));
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);  // no compression
  Put32(out, image);
  Put32(out, 2835);  // 72 dots an inch
  Put32(out, 2835);
  Put32(out, bits == 8 ? 256 : 0);
  Put32(out, 0);
  if (bits == 8)
    for (int i = 0; i < 256; ++i) {
      out->push_back(pic.palette[i][2]);
      out->push_back(pic.palette[i][1]);
      out->push_back(pic.palette[i][0]);
      out->push_back(0);
    }
  const size_t w = size_t(pic.width);
  for (int32_t y = pic.height - 1; y >= 0; --y) {
    const size_t start = out->size();
    if (bits == 8) {
      const uint8_t* src = &pic.pixels[size_t(y) * w];
      out->insert(out->end(), src, src + w);
    } else {
      const uint8_t* src = &pic.pixels[size_t(y) * w * 3];
      for (size_t x = 0; x < w; ++x) {
        out->push_back(src[x * 3 + 2]);
        out->push_back(src[x * 3 + 1]);
        out->push_back(src[x * 3]);
      }
    }
    out->resize(start + row, 0);
  }
  return true;
}

}  // namespace input
