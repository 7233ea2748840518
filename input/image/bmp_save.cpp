// BMP: a 40-byte information header, the 256-entry colour table for 8-bit pictures, rows
// bottom-up padded to four bytes, no compression.
#include "input/image/picture_save.h"
#include "util/endian.h"

namespace input {
bool BmpSave(const Picture& pic, std::vector<uint8_t>* out, std::string*) {
  const uint32_t bits = uint32_t(pic.depth);
  // Row length rounded up to four bytes: 3 pixels of 24 bits are 72 bits, giving 3 words or 12
  // bytes.
  const uint32_t row = ((bits * uint32_t(pic.width) + 31) / 32) * 4;
  const uint32_t image = row * uint32_t(pic.height);
  const uint32_t table = bits == 8 ? 1024 : 0;
  // The pixels start after the 14-byte file header, the 40-byte header and the table: at 1078 for
  // 8 bits, at 54 for 24.
  const uint32_t offset = 14 + 40 + table;
  out->reserve(offset + image);
  out->push_back('B');
  out->push_back('M');
  veld::AppendLE32(*out, offset + image);
  veld::AppendLE32(*out, 0);
  veld::AppendLE32(*out, offset);
  veld::AppendLE32(*out, 40);
  veld::AppendLE32(*out, uint32_t(pic.width));
  veld::AppendLE32(*out, uint32_t(pic.height));
  veld::AppendLE16(*out, 1);
  veld::AppendLE16(*out, bits);
  veld::AppendLE32(*out, 0);  // no compression
  veld::AppendLE32(*out, image);
  veld::AppendLE32(*out, 2835);  // 72 dots an inch
  veld::AppendLE32(*out, 2835);
  veld::AppendLE32(*out, bits == 8 ? 256 : 0);
  veld::AppendLE32(*out, 0);
  if (bits == 8)
    for (int i = 0; i < 256; ++i) {
      out->push_back(pic.palette[i][2]);
      out->push_back(pic.palette[i][1]);
      out->push_back(pic.palette[i][0]);
      out->push_back(0);
    }
  const size_t w = size_t(pic.width);
  // The height was written as a positive number, which in a BMP means the bottom row comes first.
  for (int32_t y = pic.height - 1; y >= 0; --y) {
    const size_t start = out->size();
    if (bits == 8) {
      const uint8_t* src = &pic.pixels[size_t(y) * w];
      out->insert(out->end(), src, src + w);
    } else {
      const uint8_t* src = &pic.pixels[size_t(y) * w * 3];
      for (size_t x = 0; x < w; ++x) {
        // The picture's red, green, blue order is turned round, as it was for the table entries
        // above.
        out->push_back(src[x * 3 + 2]);
        out->push_back(src[x * 3 + 1]);
        out->push_back(src[x * 3]);
      }
    }
    // Pads with zeros to the full row: 9 bytes of pixels grow to 12, which keeps the file in step
    // with the sizes in the header.
    out->resize(start + row, 0);
  }
  return true;
}

}  // namespace input
