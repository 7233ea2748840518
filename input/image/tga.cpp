// TGA: colour-mapped, true-colour and grey pictures, plain or run-length coded (packets may
// run across rows), 8, 15, 16, 24 and 32 bits, colour maps of 15 to 32 bits, any origin.
#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

// Reads the fixed 18-byte header into plain fields, then either reports the facts or decodes the
// pixels. Parse is the gate for both entry points: it turns down layouts the loader has no path
// for and works out where the colour map and the pixel data start. TgaLoad then fills the palette
// where there is one and passes the stored pixels through one lambda, which turns a running count
// into a position, so plain and packed data share the same placement code.
struct TgaHeader {
  uint32_t id_length = 0, map_type = 0, type = 0;
  uint32_t map_first = 0, map_length = 0, map_bits = 0;
  int32_t width = 0, height = 0;
  uint32_t bits = 0, alpha_bits = 0;
  bool right_to_left = false, top_down = false;
  size_t map_offset = 0, data_offset = 0;
};

bool Parse(const uint8_t* d, size_t n, TgaHeader* h, std::string* error) {
  if (n < 18) return Fail(error, "not a TGA file");
  h->id_length = d[0];
  h->map_type = d[1];
  h->type = d[2];
  h->map_first = Le16(d + 3);
  h->map_length = Le16(d + 5);
  h->map_bits = d[7];
  h->width = int32_t(Le16(d + 12));
  h->height = int32_t(Le16(d + 14));
  h->bits = d[16];
  h->alpha_bits = d[17] & 15;
  h->right_to_left = (d[17] & 0x10) != 0;
  h->top_down = (d[17] & 0x20) != 0;
  const uint32_t base = h->type & 7;
  // Types 1, 2 and 3 pass, and so do 9, 10 and 11, where the 8 bit marks run-length coding. The
  // mask turns down other bits: 17 has base 1 but fails on its 16 bit.
  if (h->map_type > 1 || (base != 1 && base != 2 && base != 3) || (h->type & ~0xBu) != 0)
    return Fail(error, "not a TGA file");
  if (h->width < 1 || h->height < 1) return Fail(error, "TGA size out of range");
  const uint32_t b = h->bits;
  if (base == 1 && (b != 8 || h->map_type != 1)) return Fail(error, "unsupported colour-mapped TGA");
  if (base == 2 && b != 15 && b != 16 && b != 24 && b != 32) return Fail(error, "unsupported TGA depth");
  if (base == 3 && b != 8) return Fail(error, "unsupported grey TGA");
  if (h->map_type == 1 && h->map_bits != 15 && h->map_bits != 16 && h->map_bits != 24 && h->map_bits != 32)
    return Fail(error, "unsupported TGA colour map");
  h->map_offset = 18 + h->id_length;
  // Map entries take whole bytes, so 15 bits round up to 2. With no id and 256 entries of 24 bits
  // the pixels start at 18 + 768 = 786. A map is stepped over even when the type is not
  // colour-mapped.
  h->data_offset = h->map_offset + (h->map_type ? size_t(h->map_length) * ((h->map_bits + 7) / 8) : 0);
  // This check also covers the colour map, which is why TgaLoad reads the entries without testing
  // the length again.
  if (h->data_offset > n) return Fail(error, "TGA file cut short");
  return true;
}

// R, G, B, A of one stored colour of `bits` bits.
void Colour(const uint8_t* p, uint32_t bits, uint8_t out[4]) {
  if (bits == 15 || bits == 16) {
    const uint32_t v = Le16(p);
    // Scales 0..31 to 0..255 so that both ends are exact: 31 gives 255, 16 gives 131.
    out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
    out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
    out[2] = uint8_t((v & 31) * 255 / 31);
    out[3] = bits == 16 && !(v & 0x8000) ? 0 : 255;
  } else {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
    out[3] = bits == 32 ? p[3] : 255;
  }
}

}  // namespace

bool TgaInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  TgaHeader h;
  if (!Parse(d, n, &h, error)) return false;
  info->width = h.width;
  info->height = h.height;
  if (h.bits == 32) {
    info->bits = 24;
    // A 32-bit file that declares no alpha bits is still reported with 8, since its pixels carry a
    // fourth byte.
    info->alpha_bits = int32_t(h.alpha_bits ? h.alpha_bits : 8);
  } else {
    info->bits = int32_t(h.bits);
    info->alpha_bits = 0;
  }
  info->bits_per_sample = h.bits == 8 ? 8 : 8;
  return true;
}

bool TgaLoad(const uint8_t* d, size_t n, bool want_alpha, Picture* pic, std::string* error) {
  TgaHeader h;
  if (!Parse(d, n, &h, error)) return false;
  const uint32_t base = h.type & 7;
  // Grey pictures count as indexed too: their bytes are stored unchanged and a grey ramp serves as
  // the palette.
  const bool indexed = base != 2;
  const bool alpha = want_alpha && h.bits == 32;
  if (!Allocate(pic, h.width, h.height, indexed ? 8 : 24, alpha)) return Fail(error, "TGA size out of range");
  if (base == 3) {
    for (int i = 0; i < 256; ++i) pic->palette[i][0] = pic->palette[i][1] = pic->palette[i][2] = uint8_t(i);
  } else if (base == 1) {
    const size_t entry = (h.map_bits + 7) / 8;
    for (uint32_t i = 0; i < h.map_length; ++i) {
      const uint32_t slot = h.map_first + i;
      // Pixels are single bytes, so entries past slot 255 could not be reached and would overrun
      // the palette.
      if (slot > 255) break;
      uint8_t c[4];
      Colour(d + h.map_offset + i * entry, h.map_bits, c);
      for (int k = 0; k < 3; ++k) pic->palette[slot][k] = c[k];
    }
  }

  const size_t pixel_bytes = (h.bits + 7) / 8;
  const size_t total = size_t(h.width) * size_t(h.height);
  const bool rle = (h.type & 8) != 0;
  size_t p = h.data_offset;
  size_t done = 0;
  auto store = [&](const uint8_t* src) {
    const size_t row = done / size_t(h.width), col = done % size_t(h.width);
    // Without the top-down flag the first stored row is the bottom one: in a picture 4 rows high,
    // row 0 lands on y = 3.
    const size_t y = h.top_down ? row : size_t(h.height) - 1 - row;
    const size_t x = h.right_to_left ? size_t(h.width) - 1 - col : col;
    const size_t at = y * size_t(h.width) + x;
    if (indexed) {
      pic->pixels[at] = src[0];
    } else {
      uint8_t c[4];
      Colour(src, h.bits, c);
      pic->pixels[at * 3] = c[0];
      pic->pixels[at * 3 + 1] = c[1];
      pic->pixels[at * 3 + 2] = c[2];
      if (alpha) pic->alpha[at] = c[3];
    }
    ++done;
  };
  while (done < total) {
    if (!rle) {
      if (p + pixel_bytes > n) break;
      store(d + p);
      p += pixel_bytes;
      continue;
    }
    if (p >= n) break;
    const uint8_t packet = d[p++];
    // The low seven bits hold the count less one: 0x82 means one stored pixel repeated 3 times.
    const size_t count = (packet & 0x7F) + 1;
    if (packet & 0x80) {
      if (p + pixel_bytes > n) break;
      // A packet may claim more pixels than are left; the test on done keeps store inside the
      // picture.
      for (size_t i = 0; i < count && done < total; ++i) store(d + p);
      p += pixel_bytes;
    } else {
      for (size_t i = 0; i < count && done < total; ++i) {
        if (p + pixel_bytes > n) break;
        store(d + p);
        p += pixel_bytes;
      }
    }
  }
  // Data that ends early is not an error: the pixels decoded so far are kept and the others stay
  // as Allocate left them.
  return true;
}

}  // namespace input
