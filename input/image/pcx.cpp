// PCX: run-length coded planes of 1, 2, 4 or 8 bits: monochrome, 4 colours, 16 colours (one
// 4-bit plane or four 1-bit planes), 256 colours with the palette at the end, and 24-bit
// pictures as three 8-bit planes. Runs may cross scan lines.
#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

struct PcxHeader {
  int32_t width = 0, height = 0;
  uint32_t bits = 0, planes = 0, line_bytes = 0;
};

bool Parse(const uint8_t* d, size_t n, PcxHeader* h, std::string* error) {
  if (n < 128 || d[0] != 0x0A || d[2] != 1 || d[1] > 5) return Fail(error, "not a PCX file");
  const int32_t x0 = int32_t(Le16(d + 4)), y0 = int32_t(Le16(d + 6));
  const int32_t x1 = int32_t(Le16(d + 8)), y1 = int32_t(Le16(d + 10));
  h->width = x1 - x0 + 1;
  h->height = y1 - y0 + 1;
  h->bits = d[3];
  h->planes = d[65];
  h->line_bytes = Le16(d + 66);
  if (h->width < 1 || h->height < 1) return Fail(error, "PCX size out of range");
  const uint32_t b = h->bits, p = h->planes;
  const bool known = (b == 1 && (p == 1 || p == 3 || p == 4)) || (b == 2 && p == 1) || (b == 4 && p == 1) ||
                     (b == 8 && (p == 1 || p == 3 || p == 4));
  if (!known) return Fail(error, "unsupported PCX depth");
  if (uint64_t(h->line_bytes) * 8 < uint64_t(h->width) * b) return Fail(error, "PCX line too short");
  return true;
}

}  // namespace

bool PcxInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  PcxHeader h;
  if (!Parse(d, n, &h, error)) return false;
  info->width = h.width;
  info->height = h.height;
  info->bits = int32_t(h.bits * (h.planes == 4 && h.bits == 8 ? 3 : h.planes));
  info->alpha_bits = h.planes == 4 && h.bits == 8 ? 8 : 0;
  info->bits_per_sample = int32_t(h.bits);
  return true;
}

bool PcxLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error) {
  PcxHeader h;
  if (!Parse(d, n, &h, error)) return false;
  const bool truecolour = h.bits == 8 && h.planes >= 3;
  if (!Allocate(pic, h.width, h.height, truecolour ? 24 : 8, false)) return Fail(error, "PCX size out of range");

  // Decode the run-length stream, one scan line (all planes) at a time.
  const size_t line = size_t(h.line_bytes) * h.planes;
  std::vector<uint8_t> buf(line);
  size_t p = 128;
  int run = 0;
  uint8_t value = 0;
  for (int32_t y = 0; y < h.height; ++y) {
    // Once the data is used up the remaining rows stay black (zero), however long the header
    // says the lines are: the work stays in proportion to the file.
    if (run == 0 && p >= n) break;
    for (size_t i = 0; i < line; ++i) {
      if (run == 0) {
        if (p >= n) { value = 0; run = 1; }
        else if ((d[p] & 0xC0) == 0xC0) {
          run = d[p] & 0x3F;
          value = p + 1 < n ? d[p + 1] : 0;
          p += 2;
          if (run == 0) { --i; continue; }
        } else {
          value = d[p++];
          run = 1;
        }
      }
      buf[i] = value;
      --run;
    }
    uint8_t* out = &pic->pixels[size_t(y) * h.width * (pic->depth / 8)];
    for (int32_t x = 0; x < h.width; ++x) {
      if (truecolour) {
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = buf[size_t(c) * h.line_bytes + x];
      } else if (h.bits == 8) {
        out[x] = buf[x];
      } else {
        // Each plane gives `bits` bits of the index, the first plane the lowest.
        uint32_t index = 0;
        const size_t bit = size_t(x) * h.bits;
        for (uint32_t pl = 0; pl < h.planes; ++pl) {
          const uint8_t byte = buf[pl * h.line_bytes + bit / 8];
          const uint32_t v = (byte >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
          index |= v << (pl * h.bits);
        }
        out[x] = uint8_t(index);
      }
    }
  }
  if (truecolour) return true;

  // The palette: 256 colours after a 12 at the end, else the header's 16 colours.
  if (h.bits == 8 && n >= 128 + 769 && d[n - 769] == 12) {
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) pic->palette[i][c] = d[n - 768 + i * 3 + c];
  } else if (h.bits == 8) {
    for (int i = 0; i < 256; ++i) pic->palette[i][0] = pic->palette[i][1] = pic->palette[i][2] = uint8_t(i);
  } else if (h.bits * h.planes == 1) {
    pic->palette[1][0] = pic->palette[1][1] = pic->palette[1][2] = 255;
  } else {
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) pic->palette[i][c] = d[16 + i * 3 + c];
  }
  return true;
}

}  // namespace input
