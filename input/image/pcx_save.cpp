// PCX version 5: one 8-bit plane, run-length coded rows of an even length, and the
// 256-colour palette after a 0x0C marker at the end.
#include <algorithm>

#include "input/image/picture_save.h"

namespace input {

bool PcxSave(const Picture& pic, std::vector<uint8_t>* out, std::string*) {
  const uint32_t w = uint32_t(pic.width), h = uint32_t(pic.height);
  const uint32_t line = (w + 1) & ~1u;
  out->assign(128, 0);
  uint8_t* hd = out->data();
  hd[0] = 10;  // maker
  hd[1] = 5;   // version
  hd[2] = 1;   // run-length coding
  hd[3] = 8;   // bits per pixel and plane
  hd[8] = uint8_t(w - 1);
  hd[9] = uint8_t((w - 1) >> 8);
  hd[10] = uint8_t(h - 1);
  hd[11] = uint8_t((h - 1) >> 8);
  hd[12] = 72;  // dots an inch
  hd[14] = 72;
  hd[65] = 1;  // planes
  hd[66] = uint8_t(line);
  hd[67] = uint8_t(line >> 8);
  hd[68] = 1;  // colour palette
  std::vector<uint8_t> row(line, 0);
  for (uint32_t y = 0; y < h; ++y) {
    std::copy_n(&pic.pixels[size_t(y) * w], w, row.begin());
    for (uint32_t x = 0; x < line;) {
      const uint8_t v = row[x];
      uint32_t run = 1;
      while (x + run < line && run < 63 && row[x + run] == v) ++run;
      // A single byte below 0xC0 stands for itself; everything else is a counted run.
      if (run > 1 || v >= 0xC0) out->push_back(uint8_t(0xC0 | run));
      out->push_back(v);
      x += run;
    }
  }
  out->push_back(0x0C);
  for (int i = 0; i < 256; ++i) out->insert(out->end(), pic.palette[i], pic.palette[i] + 3);
  return true;
}

}  // namespace input
