// TGA: 24-bit true-colour pixels (type 2), or run-length coded (type 10) with packets that
// never cross a row; rows bottom-up, blue, green, red.
#include "input/image/picture_save.h"

namespace input {

bool TgaSave(const Picture& pic, bool rle, std::vector<uint8_t>* out, std::string*) {
  const size_t w = size_t(pic.width);
  out->assign(18, 0);
  uint8_t* hd = out->data();
  hd[2] = rle ? 10 : 2;
  hd[12] = uint8_t(pic.width);
  hd[13] = uint8_t(pic.width >> 8);
  hd[14] = uint8_t(pic.height);
  hd[15] = uint8_t(pic.height >> 8);
  hd[16] = 24;
  hd[17] = 0;  // bottom-left origin, no alpha bits
  const std::vector<uint8_t> rgb = PictureRgb(pic);
  std::vector<uint8_t> row(w * 3);
  for (int32_t y = pic.height - 1; y >= 0; --y) {
    const uint8_t* src = &rgb[size_t(y) * w * 3];
    for (size_t x = 0; x < w; ++x) {
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
    if (!rle) {
      out->insert(out->end(), row.begin(), row.end());
      continue;
    }
    auto same = [&](size_t a, size_t b) {
      return row[a * 3] == row[b * 3] && row[a * 3 + 1] == row[b * 3 + 1] && row[a * 3 + 2] == row[b * 3 + 2];
    };
    for (size_t x = 0; x < w;) {
      size_t run = 1;
      while (x + run < w && run < 128 && same(x, x + run)) ++run;
      if (run > 1) {
        out->push_back(uint8_t(0x80 | (run - 1)));
        out->insert(out->end(), &row[x * 3], &row[x * 3] + 3);
        x += run;
        continue;
      }
      // A literal packet runs until two equal pixels start a run.
      size_t lit = 1;
      while (x + lit < w && lit < 128 && !(x + lit + 1 < w && same(x + lit, x + lit + 1))) ++lit;
      out->push_back(uint8_t(lit - 1));
      out->insert(out->end(), &row[x * 3], &row[(x + lit) * 3]);
      x += lit;
    }
  }
  return true;
}

}  // namespace input
