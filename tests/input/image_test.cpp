/*
 * Checks the picture readers by encoding known pictures in memory, with the shared writers or byte
 * by byte, and reading them back. Most tests go through Load, which calls ReadPictureInfo and then
 * LoadPicture on the same bytes, so the reported depths and the decoded pixels are both checked.
 * Colours from the shared writers are compared through the palette with a tolerance for lossy
 * formats, while small handmade files are compared index by index or byte by byte. The last test
 * feeds shortened and altered files to the same two calls and looks at no result.
 */
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "input/image/picture.h"
#include "tests/input/image_writers.h"

namespace {

using input::Picture;
using input::PictureFormat;
using input::PictureInfo;
using testimg::Bytes;

// The loaded picture shows the same colours as the one written (palettes may be ordered
// differently, so colours are compared, not indices).
void ExpectSameColours(const Picture& want, const Picture& got, int tolerance, const std::string& what) {
  // The sizes must agree before the loop, which indexes both pictures by the same position. A
  // failed assertion leaves just this helper; the calling test goes on.
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  int worst = 0;
  for (size_t i = 0; i < size_t(want.width) * want.height; ++i)
    for (int c = 0; c < 3; ++c) {
      // Pictures of 8 bits hold one palette index per pixel, others three bytes. The green of
      // pixel 4 is then byte 4 * 3 + 1 = 13.
      const int a = want.depth == 8 ? want.palette[want.pixels[i]][c] : want.pixels[i * 3 + c];
      const int b = got.depth == 8 ? got.palette[got.pixels[i]][c] : got.pixels[i * 3 + c];
      // Keeping the largest difference gives one failure with a useful number instead of one for
      // every wrong pixel.
      worst = std::max(worst, std::abs(a - b));
    }
  EXPECT_LE(worst, tolerance) << what;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the test therefore continues with whatever the picture holds, and the error text is in the
// report.
Picture Load(PictureFormat f, const Bytes& b, bool alpha, PictureInfo* info) {
  Picture p;
  std::string error;
  EXPECT_TRUE(input::ReadPictureInfo(f, b.data(), b.size(), info, &error)) << error;
  EXPECT_TRUE(input::LoadPicture(f, b.data(), b.size(), alpha, &p, &error)) << error;
  return p;
}

TEST(ImageLayer, BmpVariants) {
  // An odd width makes row padding matter: 9 bytes are padded to 12 in 8-bit rows, 27 to 28 in
  // 24-bit rows.
  const Picture p8 = testimg::Pattern8(9, 5), p24 = testimg::Pattern24(9, 5);
  // The 5-6-5 case is allowed a difference of 8, because a 5-bit channel drops the low three bits,
  // which can be worth up to 7. The other cases must match exactly.
  struct Case { const Picture* pic; testimg::BmpOptions o; int bits, depth, tolerance; const char* what; } cases[] = {
      {&p8, {40, false, false, false}, 8, 8, 0, "8-bit bottom-up"},
      {&p8, {12, false, false, false}, 8, 8, 0, "8-bit core header"},
      {&p8, {40, false, true, false}, 8, 8, 0, "RLE8 with literal runs"},
      {&p24, {40, true, false, false}, 24, 24, 0, "24-bit top-down"},
      {&p24, {124, false, false, false}, 24, 24, 0, "24-bit V5 header"},
      {&p24, {108, false, false, true}, 16, 24, 8, "16-bit 5-6-5 bit fields, V4 header"},
  };
  for (const auto& c : cases) {
    PictureInfo info;
    const Picture got = Load(PictureFormat::kBmp, testimg::Bmp(*c.pic, c.o), false, &info);
    EXPECT_EQ(info.bits, c.bits) << c.what;
    EXPECT_EQ(got.depth, c.depth) << c.what;
    ExpectSameColours(*c.pic, got, c.tolerance, c.what);
  }
}

// A BMP with the 40-byte header: the palette's entries are grey levels 0, 10, 20, ...
Bytes SmallBmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const Bytes& data) {
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  // 14 bytes of file header, 40 of picture header, then four bytes per palette entry. At 4 bits a
  // pixel the data starts at 54 + 64 = 118.
  const uint32_t offset = 54 + colours * 4;
  Bytes b{'B', 'M'};
  // Appends the low n bytes of v, least significant first, as BMP stores its numbers.
  auto put = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(offset + uint32_t(data.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(uint32_t(w), 4);
  // A positive height means the rows are stored bottom-up, which is why the wanted pixels in the
  // cases below list the last stored row first.
  put(uint32_t(h), 4);
  put(1, 2);
  put(bits, 2);
  put(compression, 4);
  put(uint32_t(data.size()), 4);
  put(0, 4);
  put(0, 4);
  put(colours, 4);
  put(0, 4);
  // Multiplying by 0x010101 copies the level to blue, green and red and leaves the fourth byte
  // zero: entry 3 is 30 in each.
  for (uint32_t i = 0; i < colours; ++i) put((i * 10 % 256) * 0x010101u, 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(ImageLayer, BmpSmallDepthsRle4AndThirtyTwoBits) {
  // For the 1-bit case, 0xA0 starts with the bits 1 0 1 and is the bottom row; 0x40 starts with 0
  // 1 0 and is the top one.
  struct Case { uint16_t bits; uint32_t compression; int32_t w, h; Bytes data; Bytes want; const char* what; } cases[] = {
      // Rows bottom-up, each padded to 32 bits; the first pixel in the high bits.
      {1, 0, 3, 2, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, {0, 1, 0, 1, 0, 1}, "1-bit"},
      {4, 0, 3, 2, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}, {4, 5, 6, 1, 2, 3}, "4-bit"},
      // RLE4: bottom row a run of alternating 1 and 2, end of line; top row a delta of one
      // pixel (left as it was), a run of 6 7 6, end of picture.
      {4, 2, 4, 2, {4, 0x12, 0, 0, 0, 2, 1, 0, 3, 0x67, 0, 1}, {0, 6, 7, 6, 1, 2, 1, 2}, "RLE4"},
      // RLE4 literal run of three pixels, padded to 16 bits.
      {4, 2, 3, 1, {0, 3, 0x34, 0x50, 0, 1}, {3, 4, 5}, "RLE4 literal"},
  };
  for (const auto& c : cases) {
    const Bytes file = SmallBmp(c.w, c.h, c.bits, c.compression, c.data);
    PictureInfo info;
    const Picture got = Load(PictureFormat::kBmp, file, false, &info);
    // The info gives the depth in the file, while the loaded picture is widened to 8 bits with one
    // index per byte.
    EXPECT_EQ(info.bits, c.bits) << c.what;
    EXPECT_EQ(got.depth, 8) << c.what;
    EXPECT_EQ(got.pixels, c.want) << c.what;
    EXPECT_EQ(got.palette[1][1], 10) << c.what;
  }
  // 32 bits: blue, green, red and an unused byte per pixel.
  PictureInfo info;
  // The fourth bytes differ, FF and 0, to show that they have no influence. The result is in red,
  // green, blue order and the info counts 24 bits, not 32.
  const Picture got = Load(PictureFormat::kBmp, SmallBmp(2, 1, 32, 0, {1, 2, 3, 0xFF, 4, 5, 6, 0}), false, &info);
  EXPECT_EQ(info.bits, 24);
  EXPECT_EQ(got.pixels, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ImageLayer, TgaVariants) {
  // A TGA packet holds at most 128 pixels, so a row of 130 cannot fit in one.
  const Picture p8 = testimg::Pattern8(130, 3), p24 = testimg::Pattern24(130, 3);  // RLE packets cross rows
  for (bool rle : {false, true})
    for (bool top : {false, true}) {
      const std::string what = std::string(rle ? "rle " : "plain ") + (top ? "top" : "bottom");
      PictureInfo info;
      ExpectSameColours(p8, Load(PictureFormat::kTga, testimg::Tga(p8, rle, top, false), false, &info), 0, what + " 8");
      EXPECT_EQ(info.bits, 8);
      // Colour and alpha bits are reported separately, so a 32-bit file gives 24 and 8.
      const Picture got = Load(PictureFormat::kTga, testimg::Tga(p24, rle, top, true), true, &info);
      ExpectSameColours(p24, got, 0, what + " 32");
      EXPECT_EQ(info.bits, 24);
      EXPECT_EQ(info.alpha_bits, 8);
      EXPECT_EQ(got.alpha, p24.alpha) << what;
    }
}

TEST(ImageLayer, PcxPalettedAndTrueColour) {
  const Picture p8 = testimg::Pattern8(11, 4), p24 = testimg::Pattern24(11, 4);
  PictureInfo info;
  ExpectSameColours(p8, Load(PictureFormat::kPcx, testimg::Pcx(p8), false, &info), 0, "pcx 8");
  EXPECT_EQ(info.bits, 8);
  ExpectSameColours(p24, Load(PictureFormat::kPcx, testimg::Pcx(p24), false, &info), 0, "pcx 24");
  EXPECT_EQ(info.bits, 24);

  // Sixteen colours as four 1-bit planes: index bit n in plane n.
  Bytes pcx(128, 0);
  pcx[0] = 10; pcx[1] = 5; pcx[2] = 1; pcx[3] = 1;
  // The header stores the last column, not the width: 7 means 8 pixels. The last row stays 0,
  // which is a height of 1.
  pcx[8] = 7;  // 8 x 1
  pcx[65] = 4;
  pcx[66] = 2;  // bytes per plane line (padded to even)
  // Just the red of each entry is set, so entry 3 has a red of 30, as checked further down.
  for (int i = 0; i < 16; ++i) pcx[16 + i * 3] = uint8_t(i * 10);
  const uint8_t planes[4] = {0xAA, 0xCC, 0xF0, 0x0F};  // indices 8+0, 8+1, ... form 0..15 pattern
  // 0xC1 is a run of one. Bytes with both top bits set are read as run counts, so 0xCC and 0xF0
  // could not be stored bare. The closing zero is the padding byte of the plane line.
  for (uint8_t b : planes) pcx.insert(pcx.end(), {0xC1, b, 0x00});
  Picture got;
  std::string error;
  ASSERT_TRUE(input::LoadPicture(PictureFormat::kPcx, pcx.data(), pcx.size(), false, &got, &error)) << error;
  // Pixel x has bit (7 - x) of each plane byte.
  for (int x = 0; x < 8; ++x) {
    int index = 0;
    // For x = 0 the top bits of the planes are 1, 1, 1, 0, giving index 7; for x = 4 they are 1,
    // 1, 0, 1, giving 1 + 2 + 8 = 11.
    for (int pl = 0; pl < 4; ++pl) index |= ((planes[pl] >> (7 - x)) & 1) << pl;
    EXPECT_EQ(got.pixels[size_t(x)], index) << x;
  }
  EXPECT_EQ(got.palette[3][0], 30);

  // One plane of 2 or 4 bits a pixel, first pixel in the high bits.
  struct Packed { uint8_t bits; Bytes data; Bytes want; } packed[] = {
      {2, {0x1B, 0xE4}, {0, 1, 2, 3, 3, 2, 1, 0}},
      {4, {0x01, 0x23, 0x45, 0x67}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  // 0x1B is 00 01 10 11 in binary, which gives the indices 0, 1, 2, 3 at 2 bits a pixel. Eight
  // pixels take 2 or 4 bytes, so the line length is the size of the data.
  for (const auto& c : packed) {
    Bytes f(128, 0);
    f[0] = 10; f[1] = 5; f[2] = 1; f[3] = c.bits;
    f[8] = 7;
    f[65] = 1;
    f[66] = uint8_t(c.data.size());
    for (uint8_t b : c.data) f.insert(f.end(), {0xC1, b});
    Picture pic;
    ASSERT_TRUE(input::LoadPicture(PictureFormat::kPcx, f.data(), f.size(), false, &pic, &error)) << error;
    EXPECT_EQ(pic.pixels, c.want) << int(c.bits);
  }
}

TEST(ImageLayer, LibraryFormats) {
  const Picture p8 = testimg::Pattern8(20, 18), p24 = testimg::Pattern24(20, 18);
  PictureInfo info;
  ExpectSameColours(p24, Load(PictureFormat::kPng, testimg::Png(p24, false), false, &info), 0, "png rgb");
  EXPECT_EQ(info.bits, 24);
  ExpectSameColours(p8, Load(PictureFormat::kPng, testimg::Png(p8, false), false, &info), 0, "png palette");
  EXPECT_EQ(info.bits, 8);
  Picture rgba = Load(PictureFormat::kPng, testimg::Png(p24, true), true, &info);
  EXPECT_EQ(rgba.alpha, p24.alpha);

  // Colours under faint alpha lose precision in the library's premultiplied path.
  Picture opaque = p24;
  // Alpha runs from 160 to 255, which keeps the rounding loss within the one level allowed below
  // and cannot overflow the byte.
  for (size_t i = 0; i < opaque.alpha.size(); ++i) opaque.alpha[i] = uint8_t(160 + i % 96);
  for (bool tiled : {false, true}) {
    Picture t = Load(PictureFormat::kTiff, testimg::Tiff(opaque, true, tiled), true, &info);
    ExpectSameColours(opaque, t, 1, tiled ? "tiff tiles lzw" : "tiff strips packbits");
    EXPECT_EQ(info.bits, 24);
    EXPECT_EQ(info.alpha_bits, 8);
    EXPECT_EQ(info.bits_per_sample, 8);
    EXPECT_EQ(t.alpha, opaque.alpha);
  }
  Picture tp = Load(PictureFormat::kTiff, testimg::Tiff(p8, false, false), false, &info);
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(tp.depth, 8);
  ExpectSameColours(p8, tp, 0, "tiff palette");

  for (bool interlace : {false, true})
    for (bool local : {false, true}) {
      Picture g = Load(PictureFormat::kGif, testimg::Gif(p8, 1, interlace, local), false, &info);
      EXPECT_EQ(info.pictures, 1);
      ExpectSameColours(p8, g, 0, std::string(interlace ? "gif interlaced" : "gif") + (local ? " local palette" : ""));
    }
  // The reader loads a GIF of several pictures without complaint and reports their number.
  // Refusing such a file as a still is left to its caller.
  Load(PictureFormat::kGif, testimg::Gif(p8, 3, false), false, &info);
  EXPECT_EQ(info.pictures, 3);

  // JPEG: a smooth picture comes back close.
  Picture smooth;
  input::picture_detail::Allocate(&smooth, 32, 16, 24, false);
  // i / 3 is the pixel number, so the three channels are equal and the grey rises by 3 per column,
  // from 60 to 153. Without sharp edges, JPEG loss stays small.
  for (size_t i = 0; i < smooth.pixels.size(); ++i) smooth.pixels[i] = uint8_t(60 + (i / 3) % 32 * 3);
  ExpectSameColours(smooth, Load(PictureFormat::kJpeg, testimg::Jpeg(smooth, 95), false, &info), 12, "jpeg");
  EXPECT_EQ(info.bits, 24);
  // Here the info must report 8 bits for the same picture that gave 24 above.
  Load(PictureFormat::kJpeg, testimg::Jpeg(smooth, 90, true), false, &info);
  EXPECT_EQ(info.bits, 8);
}

// There are no expectations on the outcome: a reader may refuse the data or return a picture, and
// the test fails if it crashes.
TEST(ImageLayer, DamagedFilesAreRefusedOrReadSafely) {
  const Picture p8 = testimg::Pattern8(9, 7), p24 = testimg::Pattern24(9, 7);
  const std::pair<PictureFormat, Bytes> files[] = {
      {PictureFormat::kBmp, testimg::Bmp(p8, {40, false, true, false})},
      {PictureFormat::kBmp, testimg::Bmp(p24)},
      {PictureFormat::kTga, testimg::Tga(p24, true, false, true)},
      {PictureFormat::kPcx, testimg::Pcx(p8)},
      {PictureFormat::kPng, testimg::Png(p24, false)},
      {PictureFormat::kJpeg, testimg::Jpeg(p24)},
      {PictureFormat::kTiff, testimg::Tiff(p24, true, true)},
      {PictureFormat::kGif, testimg::Gif(p8, 2, true)},
  };
  // The step limits the work to about 40 lengths per file: 1000 bytes are cut every 26. The first
  // cut is 0, so empty input is tried too, and the whole file is not.
  for (const auto& [format, whole] : files)
    for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 40) {
      // A separate copy of the exact length, so that a read past the cut leaves the buffer instead
      // of finding the rest of the file.
      Bytes part(whole.begin(), whole.begin() + long(cut));
      // Flip a byte in the remaining part as well.
      if (!part.empty()) part[part.size() / 2] ^= 0x5A;
      PictureInfo info;
      Picture pic;
      std::string error;
      // Loading is tried just when the header was accepted, the same order as in Load.
      if (input::ReadPictureInfo(format, part.data(), part.size(), &info, &error))
        input::LoadPicture(format, part.data(), part.size(), true, &pic, &error);
    }
}

}  // namespace
