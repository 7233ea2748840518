// BMP: the 12-byte core header and the 40/52/56/108/124-byte headers; 1, 4, 8, 16, 24 and 32
// bits; bit-field masks; RLE8 and RLE4 with deltas and end-of-line codes; bottom-up and
// top-down rows.
#include <cstring>

#include "input/image/dib.h"
#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

// What Parse leaves after its checks: the height is positive with the direction in top_down, and
// colours is 1 to 2^bits up to 8 bits and 0 above.
struct BmpHeader {
  int32_t width = 0, height = 0;
  bool top_down = false;
  uint32_t bits = 0, compression = 0, colours = 0;
  uint32_t masks[4] = {};
  uint32_t data_offset = 0;
  size_t palette_offset = 0;
  uint32_t palette_entry = 4;  // bytes per palette entry
};

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

bool Parse(const uint8_t* d, size_t n, BmpHeader* h, std::string* error) {
  // 26 bytes are the 14-byte file header and the 12-byte core header, enough for the reads made
  // before the header size is known.
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return Fail(error, "not a BMP file");
  h->data_offset = Le32(d + 10);
  const uint32_t hsize = Le32(d + 14);
  if (hsize == 12) {
    h->width = int32_t(Le16(d + 18));
    h->height = int32_t(Le16(d + 20));
    h->bits = Le16(d + 24);
    h->palette_entry = 3;
    h->palette_offset = 26;
  } else if (hsize == 40 || hsize == 52 || hsize == 56 || hsize == 108 || hsize == 124) {
    if (n < 14 + size_t(hsize)) return Fail(error, "BMP header cut short");
    h->width = int32_t(Le32(d + 18));
    const int32_t height = int32_t(Le32(d + 22));
    // This value cannot be negated in 32 bits, so it is refused before the sign is taken off
    // below.
    if (height == INT32_MIN) return Fail(error, "BMP height out of range");
    h->top_down = height < 0;
    h->height = height < 0 ? -height : height;
    h->bits = Le16(d + 28);
    h->compression = Le32(d + 30);
    h->colours = Le32(d + 46);
    h->palette_offset = 14 + hsize;
    if (h->compression == kBitFields || h->compression == kAlphaBitFields) {
      const size_t count = h->compression == kAlphaBitFields ? 4 : 3;
      constexpr size_t at = 54;  // the masks follow the 40-byte part in every header
      if (n < at + 4 * count) return Fail(error, "BMP masks cut short");
      for (size_t i = 0; i < count; ++i) h->masks[i] = Le32(d + at + 4 * i);
      if (hsize >= 56) h->masks[3] = Le32(d + 66);
      if (hsize == 40) h->palette_offset += 4 * count;
    }
  } else {
    return Fail(error, "unsupported BMP header");
  }
  if (h->width < 1 || h->height < 1 || h->width > kMaxPictureSide || h->height > kMaxPictureSide)
    return Fail(error, "BMP size out of range");
  const uint32_t b = h->bits;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return Fail(error, "unsupported BMP depth");
  switch (h->compression) {
    case kRgb: break;
    // Run-length pictures must be bottom-up, because DecodeRle counts its rows from the bottom.
    case kRle8: if (b != 8 || h->top_down) return Fail(error, "bad RLE8 BMP"); break;
    case kRle4: if (b != 4 || h->top_down) return Fail(error, "bad RLE4 BMP"); break;
    case kBitFields:
    case kAlphaBitFields: if (b != 16 && b != 32) return Fail(error, "bad bit-field BMP"); break;
    default: return Fail(error, "unsupported BMP compression");
  }
  // A count of 0 or one too large for the depth means the full table: 4 bits with 0 gives 16. It
  // also keeps the palette loop in BmpLoad within 256 entries.
  if (b <= 8 && (h->colours == 0 || h->colours > (1u << b))) h->colours = 1u << b;
  if (b > 8) h->colours = 0;
  if (h->compression == kRgb && b == 16) {
    h->masks[0] = 0x7C00; h->masks[1] = 0x03E0; h->masks[2] = 0x001F;
  } else if (h->compression == kRgb && b == 32) {
    h->masks[0] = 0xFF0000; h->masks[1] = 0xFF00; h->masks[2] = 0xFF;
  }
  return true;
}

// The value of one masked field scaled to 8 bits.
uint8_t Field(uint32_t v, uint32_t mask, bool by_shift) {
  // An empty mask has to leave here, since the loop below shifts until it finds a set bit and
  // would never end on zero.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) { mask >>= 1; ++shift; }
  // Counts the set bits from the bottom of the shifted mask: 0x03E0 gives shift 5 and width 5. The
  // limit of 32 is tested first because a shift by 32 is undefined.
  int width = 0;
  while (width < 32 && (mask & (1u << width))) ++width;
  const uint32_t x = (v >> shift) & mask;
  // Wide fields keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
  if (width >= 8) return uint8_t(x >> (width - 8));
  if (by_shift) return uint8_t(x << (8 - width));
  // Spread the few bits over the whole byte.
  uint32_t out = 0;
  // Repeats the field until at least 8 bits are filled, then the return drops the excess. A 5-bit
  // 16 becomes 16 * 32 + 16 = 528 in 10 bits, and 528 >> 2 = 132.
  for (int filled = 0; filled < 8; filled += width) out = (out << width) | x;
  return uint8_t(out >> (((8 + width - 1) / width) * width - 8));
}

void DecodeRle(const DibLayout& h, const uint8_t* d, size_t n, Picture* pic) {
  const bool four = h.compression == kDibRle4;
  int64_t x = 0, y = 0;  // y counts from the bottom row
  size_t p = 0;
  auto put = [&](uint8_t v) {
    // Pixels past the right edge or above the top row are dropped while x still advances. Both
    // coordinates start at 0 and never go negative, so the upper bounds are enough.
    if (x < h.width && y < h.height) pic->pixels[size_t(h.height - 1 - y) * h.width + size_t(x)] = v;
    ++x;
  };
  while (p + 1 < n && y < h.height) {
    const uint8_t count = d[p], value = d[p + 1];
    p += 2;
    if (count) {
      // In RLE4 the two halves of the value alternate, high one first: count 5 with value 0x12
      // gives 1 2 1 2 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) { x = 0; ++y; continue; }  // end of line
    if (value == 1) break;                     // end of picture
    if (value == 2) {                          // delta
      // The move needs two more bytes. The pixels it jumps over keep what the picture already
      // held.
      if (p + 1 >= n) break;
      x += d[p];
      y += d[p + 1];
      p += 2;
      continue;
    }
    // A literal run of `value` pixels, padded to 16 bits.
    const size_t bytes = four ? (value + 1) / 2 : value;
    // A run that reaches past the data ends the decoding, and none of its pixels are written.
    if (p + bytes > n) break;
    for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? d[p + i / 2] & 15 : d[p + i / 2] >> 4) : d[p + i]);
    // Steps over the padding byte too: 3 literal bytes take (3 + 1) & ~1 = 4.
    p += (bytes + 1) & ~size_t{1};
  }
}

}  // namespace

void DecodeDib(const DibLayout& h, const uint8_t* d, size_t n, Picture* pic) {
  if (h.compression == kDibRle8 || h.compression == kDibRle4) {
    DecodeRle(h, d, n, pic);
    return;
  }
  // The defaults apply only when all three masks are zero, and matter only at 16 and 32 bits,
  // where the pixel loop calls Field.
  uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
  if (!masks[0] && !masks[1] && !masks[2]) {
    if (h.bits == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
    else { masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; }
  }
  // Stored rows are whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
  // words or 16 bytes.
  const size_t stride = ((size_t(h.width) * h.bits + 31) / 32) * 4;
  for (int32_t row = 0; row < h.height; ++row) {
    const size_t src_row = size_t(row) * stride;
    const int32_t y = h.top_down ? row : h.height - 1 - row;
    if (src_row >= n) break;  // rows the file lacks stay black
    const uint8_t* s = d + src_row;
    const size_t avail = n - src_row;
    // The output has one byte a pixel at depth 8 and three at depth 24, so the picture's depth
    // must match the layout's bits.
    uint8_t* out = &pic->pixels[size_t(y) * h.width * (pic->depth / 8)];
    for (int32_t x = 0; x < h.width; ++x) {
      const size_t bit = size_t(x) * h.bits;
      // Stops at the first pixel whose last byte is not there. The test is made for each pixel, so
      // a final row that lacks only its padding is still decoded in full.
      if ((bit + h.bits + 7) / 8 > avail) break;
      switch (h.bits) {
        case 1: out[x] = (s[bit / 8] >> (7 - bit % 8)) & 1; break;
        case 4: out[x] = (s[bit / 8] >> (bit % 8 ? 0 : 4)) & 15; break;
        case 8: out[x] = s[x]; break;
        case 24:
          // The file stores blue, green, red; the picture holds red first.
          out[x * 3] = s[x * 3 + 2];
          out[x * 3 + 1] = s[x * 3 + 1];
          out[x * 3 + 2] = s[x * 3];
          break;
        default: {
          const uint32_t v = h.bits == 16 ? Le16(s + x * 2) : Le32(s + x * 4);
          out[x * 3] = Field(v, masks[0], h.widen_by_shift);
          out[x * 3 + 1] = Field(v, masks[1], h.widen_by_shift);
          out[x * 3 + 2] = Field(v, masks[2], h.widen_by_shift);
        }
      }
    }
  }
}

bool BmpInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  BmpHeader h;
  if (!Parse(d, n, &h, error)) return false;
  info->width = h.width;
  info->height = h.height;
  // 32-bit files are reported as 24 because BmpLoad delivers them without the fourth channel.
  info->bits = int32_t(h.bits == 32 ? 24 : h.bits);
  info->bits_per_sample = h.bits <= 8 ? int32_t(h.bits) : 8;
  return true;
}

bool BmpLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error) {
  BmpHeader h;
  if (!Parse(d, n, &h, error)) return false;
  const bool palettised = h.bits <= 8;
  if (!Allocate(pic, h.width, h.height, palettised ? 8 : 24, false)) return Fail(error, "BMP size out of range");
  if (palettised) {
    for (uint32_t i = 0; i < h.colours; ++i) {
      const size_t at = h.palette_offset + size_t(i) * h.palette_entry;
      // A table that is cut short ends the loop, and the remaining entries stay as Allocate left
      // them.
      if (at + 3 > n) break;
      pic->palette[i][0] = d[at + 2];
      pic->palette[i][1] = d[at + 1];
      pic->palette[i][2] = d[at];
    }
  }
  // Has to come before the call below, where n - data_offset would wrap round to a huge size.
  if (h.data_offset >= n) return Fail(error, "BMP pixel data missing");
  DibLayout layout;
  layout.width = h.width;
  layout.height = h.height;
  layout.top_down = h.top_down;
  layout.bits = h.bits;
  // The other codes have the same numbers in both enums and pass through. The layout has no place
  // for an alpha mask, so both bit-field kinds become one.
  layout.compression = h.compression == kAlphaBitFields ? kBitFields : h.compression;
  for (int i = 0; i < 3; ++i) layout.masks[i] = h.masks[i];
  DecodeDib(layout, d + h.data_offset, n - h.data_offset, pic);
  return true;
}

}  // namespace input
