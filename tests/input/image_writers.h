// Small writers of test pictures in every still format the image layer reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/image/picture.h"

namespace testimg {

using Bytes = std::vector<uint8_t>;

// A w x h picture of distinct colours: R = 30x, G = 40y, B = x ^ y.
input::Picture Pattern24(int w, int h);
// A w x h palettised picture: index (x + 3y) % 16 with a palette of 16 colours.
input::Picture Pattern8(int w, int h);

struct BmpOptions {
  uint32_t header = 40;  // 12, 40, 108 or 124
  bool top_down = false;
  bool rle8 = false;     // for 8-bit pictures
  bool bitfields16 = false;  // 24-bit pictures as 5-6-5 bit-field pixels
};
Bytes Bmp(const input::Picture& p, const BmpOptions& o = {});
Bytes Tga(const input::Picture& p, bool rle, bool top_down, bool with_alpha);
Bytes Pcx(const input::Picture& p);
Bytes Png(const input::Picture& p, bool with_alpha);
Bytes Jpeg(const input::Picture& p, int quality = 95, bool grey = false);
Bytes Tiff(const input::Picture& p, bool with_alpha, bool tiled_lzw);
Bytes Gif(const input::Picture& p, int pictures, bool interlace, bool local_palette = false);

}  // namespace testimg
