/*
 * Generates small AVI files in memory, reads them back through the AVI reader and decoder, and
 * compares the decoded pixels with the picture they were made from. Most tests go through one
 * helper, which opens the file, sets the decoder up from the video format, and then feeds it
 * palette changes and frames in file order. The cases vary one thing at a time: the index layout,
 * the pixel format, the compression or the length of the file. Expected pictures are RGB or
 * palette indices stored top row first, so the tests flip rows and swap components when they build
 * DIB data.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "input/avi_decode.h"
#include "input/avi_file.h"
#include "tests/input/avi_writer.h"
#include "tests/input/image_writers.h"
#include "tests/support/temp_files.h"

namespace {

using testavi::Bytes;
using testavi::Chunk;
using testavi::Spec;

// 24-bit bottom-up DIB rows of a picture.
Bytes Dib24(const input::Picture& p, bool top_down) {
  Bytes out;
  // DIB rows are padded to a multiple of 4 bytes. For width 7 that is 168 bits, (168 + 31) / 32 =
  // 6 words, so 24 bytes for 21 bytes of pixels; the resize below adds the 3 zero bytes.
  const size_t stride = ((size_t(p.width) * 24 + 31) / 32) * 4;
  for (int r = 0; r < p.height; ++r) {
    const int y = top_down ? r : p.height - 1 - r;
    Bytes row;
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = &p.pixels[(size_t(y) * p.width + x) * 3];
      // The picture holds red, green, blue; a DIB stores blue first.
      row.insert(row.end(), {c[2], c[1], c[0]});
    }
    row.resize(stride);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Keeps the reader, the decoder and the last decoded picture together, so that a test can inspect
// each of them after the helper returns.
struct Opened {
  std::unique_ptr<input::AviFile> avi;
  input::AviDecoder decoder;
  input::Picture frame;
};

// Opens the file from memory and decodes frame i (palette changes before it applied).
bool OpenAndDecode(const Bytes& file, uint32_t i, Opened* o) {
  std::string error;
  o->avi = input::AviFile::Open(input::MemorySource(file.data(), file.size()), &error);
  if (!o->avi) return false;
  if (!o->decoder.Init(o->avi->Video().format, &error)) return false;
  Bytes bytes, change;
  uint32_t applied = 0;
  // Decoding starts at frame 0 whichever frame is wanted, because an empty chunk or a partial RLE
  // frame keeps pixels of the picture before it.
  for (uint32_t f = 0; f <= i; ++f) {
    // palette_changes is compared with a running count, so it is the total up to frame f, not the
    // number belonging to f alone. A change that cannot be read is passed over, while an
    // unreadable frame ends the run with false.
    for (; applied < o->avi->Frame(f).palette_changes; ++applied)
      if (o->avi->ReadPaletteChange(applied, &change)) o->decoder.ChangePalette(change.data(), change.size());
    if (!o->avi->ReadFrame(f, &bytes) || !o->decoder.Decode(bytes.data(), bytes.size(), &o->frame)) return false;
  }
  return true;
}

TEST(AviReader, IndexLayoutsAndChunkOddities) {
  const input::Picture pic = testimg::Pattern24(7, 5);  // odd rows: padded DIB rows
  const Bytes dib = Dib24(pic, false);
  Bytes odd{1, 2, 3};  // an odd-length chunk of another stream, with its pad byte
  struct Case { testavi::Index index; bool rec; const char* kind; } cases[] = {
      {testavi::Index::kIdx1, false, "idx1"},
      {testavi::Index::kIdx1Absolute, false, "idx1-absolute"},
      {testavi::Index::kNone, false, "scan"},
      {testavi::Index::kNone, true, "scan"},
      {testavi::Index::kIdx1, true, "idx1"},
  };
  for (const auto& c : cases) {
    Spec s;
    s.width = 7;
    s.height = 5;
    s.index = c.index;
    s.rec_lists = c.rec;
    // Five chunks but three video frames: the 01wb chunks belong to another stream and must not be
    // counted. Decoding up to frame 2 also passes through the empty frame 1.
    const Bytes file = testavi::Build(s, {{"01wb", odd}, {"00db", dib}, {"00db", {}}, {"01wb", odd}, {"00db", dib}});
    Opened o;
    ASSERT_TRUE(OpenAndDecode(file, 2, &o)) << c.kind;
    EXPECT_EQ(o.avi->IndexKind(), c.kind);
    EXPECT_EQ(o.avi->FrameCount(), 3u);
    EXPECT_EQ(o.avi->Frame(1).size, 0u);  // a dropped frame
    EXPECT_EQ(o.frame.pixels, pic.pixels) << c.kind;
  }
}

TEST(AviReader, DibDepthsPalettesAndPaletteChanges) {
  const input::Picture p8 = testimg::Pattern8(6, 4);
  Bytes palette;
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), {p8.palette[i][2], p8.palette[i][1], p8.palette[i][0], 0});
  // 8-bit and 4-bit rows, bottom-up.
  Bytes rows8, rows4;
  for (int r = 0; r < 4; ++r) {
    const uint8_t* row = &p8.pixels[size_t(3 - r) * 6];
    rows8.insert(rows8.end(), row, row + 6);
    // Six 8-bit pixels need two bytes of padding to reach 8; the same six at 4 bits take 3 bytes
    // and need one.
    rows8.insert(rows8.end(), {0, 0});
    // The left pixel goes in the high half of the byte. This packing keeps the indices intact only
    // while they are below 16.
    for (int x = 0; x < 6; x += 2) rows4.push_back(uint8_t(row[x] << 4 | row[x + 1]));
    rows4.push_back(0);
  }
  for (int bits : {8, 4}) {
    Spec s;
    s.width = 6;
    s.height = 4;
    s.bits = uint16_t(bits);
    s.palette = palette;
    // The layout is first entry, entry count, two zero bytes, then the colours. Here red comes
    // first, unlike the blue-first palette of the format header.
    Bytes change{3, 1, 0, 0, 9, 8, 7, 0};  // entry 3 becomes (9, 8, 7)
    const Bytes file = testavi::Build(s, {{"00db", bits == 8 ? rows8 : rows4}, {"00pc", change}, {"00db", {}}});
    Opened o;
    ASSERT_TRUE(OpenAndDecode(file, 0, &o));
    // 4-bit frames come out widened to one byte per index, so both depths report 8 and compare
    // with the same pixels.
    EXPECT_EQ(o.decoder.BitCount(), 8);
    EXPECT_EQ(o.frame.pixels, p8.pixels);
    EXPECT_EQ(o.frame.palette[5][0], p8.palette[5][0]);
    // Frame 1 has an empty chunk, so only the palette change ahead of it can alter the picture.
    ASSERT_TRUE(OpenAndDecode(file, 1, &o));
    EXPECT_EQ(o.frame.palette[3][0], 9);
    EXPECT_EQ(o.frame.palette[3][2], 7);
  }
}

TEST(AviReader, TrueColourDibsAndRle8) {
  const input::Picture pic = testimg::Pattern24(4, 3);
  // 32-bit top-down, 16-bit 5-5-5 bottom-up.
  Bytes rows32, rows16;
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* c = &pic.pixels[(size_t(r) * 4 + x) * 3];
      rows32.insert(rows32.end(), {c[2], c[1], c[0], 0});
      const uint8_t* b = &pic.pixels[(size_t(2 - r) * 4 + x) * 3];
      // Red lands in bits 10 to 14, green in 5 to 9, blue in 0 to 4. For (255, 128, 8) this gives
      // 31 << 10 | 16 << 5 | 1 = 32257, stored low byte first.
      const uint32_t v = ((b[0] >> 3) << 10) | ((b[1] >> 3) << 5) | (b[2] >> 3);
      rows16.insert(rows16.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
  Spec s32;
  s32.width = 4;
  // A negative height marks the rows as top-down, which is why rows32 was filled without flipping.
  s32.height = -3;
  s32.bits = 32;
  Opened o;
  ASSERT_TRUE(OpenAndDecode(testavi::Build(s32, {{"00db", rows32}}), 0, &o));
  EXPECT_EQ(o.decoder.BitCount(), 32);
  EXPECT_EQ(o.frame.pixels, pic.pixels);

  Spec s16;
  s16.width = 4;
  s16.height = 3;
  s16.bits = 16;
  ASSERT_TRUE(OpenAndDecode(testavi::Build(s16, {{"00db", rows16}}), 0, &o));
  EXPECT_EQ(o.decoder.BitCount(), 16);
  // Each 5-bit component is widened by shifting it left by 3.
  for (size_t i = 0; i < pic.pixels.size(); ++i) EXPECT_EQ(o.frame.pixels[i], pic.pixels[i] & 0xF8) << i;

  // RLE8: a repeat, a delta that skips a pixel (kept from the frame before), end of line and
  // end of picture.
  Spec rle;
  rle.width = 4;
  rle.height = 2;
  rle.bits = 8;
  rle.compression = 1;
  rle.palette = Bytes(256 * 4, 0);
  const Bytes frame1{4, 7, 0, 0, 4, 9, 0, 1};           // bottom row 7s, top row 9s
  // The pair 0, 2 starts the delta, and 1, 0 moves one pixel right and no rows up. The skipped
  // pixel keeps its 7, and since the picture ends before the top row is drawn, that row keeps its
  // 9s.
  const Bytes frame2{1, 5, 0, 2, 1, 0, 2, 6, 0, 0, 0, 1};  // 5, skip one, 6 6
  ASSERT_TRUE(OpenAndDecode(testavi::Build(rle, {{"00dc", frame1}, {"00dc", frame2}}), 1, &o));
  EXPECT_EQ(o.frame.pixels, (Bytes{9, 9, 9, 9, 5, 7, 6, 6}));
}

TEST(AviReader, MotionJpegWithAndWithoutHuffmanTables) {
  const input::Picture pic = testimg::Pattern24(16, 16);
  const Bytes jpeg = testimg::Jpeg(pic, 95);
  // The same frame with its Huffman table segments cut out: the decoder falls back to the
  // standard tables, which the encoder used.
  Bytes bare;
  for (size_t i = 0; i < jpeg.size();) {
    if (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) {
      // The segment length is big-endian and includes its own two bytes but not the marker, hence
      // the extra 2: a length of 31 skips 33 bytes.
      i += 2 + ((jpeg[i + 2] << 8) | jpeg[i + 3]);
      continue;
    }
    if (i + 1 < jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      // From the start-of-scan marker on, everything is copied as it is, so that compressed data
      // is not searched for table markers.
      bare.insert(bare.end(), jpeg.begin() + long(i), jpeg.end());
      break;
    }
    bare.push_back(jpeg[i++]);
  }
  // Proves that at least one table was removed; otherwise both files would be the same and the
  // comparison below would show nothing.
  ASSERT_LT(bare.size(), jpeg.size());
  Spec s;
  s.width = 16;
  s.height = 16;
  s.compression = testavi::Code("MJPG");
  Opened a, b;
  ASSERT_TRUE(OpenAndDecode(testavi::Build(s, {{"00dc", jpeg}}), 0, &a));
  ASSERT_TRUE(OpenAndDecode(testavi::Build(s, {{"00dc", bare}}), 0, &b));
  EXPECT_EQ(a.decoder.BitCount(), 24);
  EXPECT_EQ(a.frame.pixels, b.frame.pixels);
  input::Picture still;
  std::string error;
  ASSERT_TRUE(input::JpegLoad(jpeg.data(), jpeg.size(), &still, &error));
  EXPECT_EQ(a.frame.pixels, still.pixels);
}

TEST(AviReader, YuvLayouts) {
  // 2 x 2 pixels: Y 16 (black) on the left, 235 (white) on the right; neutral chroma.
  struct Case { const char* code; Bytes frame; } cases[] = {
      {"YUY2", {16, 128, 235, 128, 16, 128, 235, 128}},
      {"UYVY", {128, 16, 128, 235, 128, 16, 128, 235}},
      {"I420", {16, 235, 16, 235, 128, 128}},
      {"YV12", {16, 235, 16, 235, 128, 128}},
  };
  for (const auto& c : cases) {
    Spec s;
    s.width = 2;
    s.height = 2;
    s.bits = 16;
    s.compression = testavi::Code(c.code);
    Opened o;
    ASSERT_TRUE(OpenAndDecode(testavi::Build(s, {{"00dc", c.frame}}), 0, &o)) << c.code;
    // Luma 16 must become 0 and 235 must become 255, so the limited video range is stretched to
    // full RGB.
    EXPECT_EQ(o.frame.pixels, (Bytes{0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255})) << c.code;
  }
}

TEST(AviReader, RefusesWhatItCannotRead) {
  Spec s;
  s.compression = testavi::Code("XVID");
  const Bytes file = testavi::Build(s, {{"00dc", Bytes(10, 1)}});
  std::string error;
  auto avi = input::AviFile::Open(input::MemorySource(file.data(), file.size()), &error);
  // The container opens even though the codec is unknown; refusing the format is left to the
  // decoder's Init.
  ASSERT_TRUE(avi);
  input::AviDecoder d;
  EXPECT_FALSE(d.Init(avi->Video().format, &error));
  // Files cut anywhere open cleanly or not at all.
  Spec plain;
  const Bytes whole = testavi::Build(plain, {{"00db", Bytes(8 * 6 * 3, 7)}});
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    Bytes part(whole.begin(), whole.begin() + long(cut));
    Opened o;
    // The result is ignored on purpose, since either outcome is allowed; the loop only exercises
    // opening and decoding on every shortened length it tries, starting with an empty file.
    OpenAndDecode(part, 0, &o);
  }
}

}  // namespace
