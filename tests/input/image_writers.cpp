/*
 * Builds small test pictures and encodes them as image files in memory, so that readers can be
 * checked against known pixels. Two generators fill a 24-bit or a palettised picture, and each
 * writer takes such a picture and returns the bytes of a finished file. BMP, TGA and PCX are put
 * together by hand, which gives control over row order, header size and packet layout. PNG and
 * JPEG go through the test support helpers, TIFF through libtiff and a temporary file, and GIF
 * through giflib with a callback that collects the output.
 */
#include "tests/input/image_writers.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tests/support/picture_bytes.h"
#include "tests/support/temp_files.h"
#include "util/endian.h"

namespace testimg {

// Each channel follows from the position alone, so a swapped axis or channel shows up. Pixel (2,
// 1) is 60, 40, 48 with alpha 41. Values wrap at 256: x = 9 gives red 270 - 256 = 14.
input::Picture Pattern24(int w, int h) {
  input::Picture p;
  input::picture_detail::Allocate(&p, w, h, 24, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.pixels[(size_t(y) * w + x) * 3];
      px[0] = uint8_t(30 * x);
      px[1] = uint8_t(40 * y);
      px[2] = uint8_t((x ^ y) * 16);
      p.alpha[size_t(y) * w + x] = uint8_t(x * 20 + y);
    }
  return p;
}

// Uses indices 0 to 15 only, and each row starts three indices further on than the one above.
// Palette entry 3 is 48, 207, 15, so the three channels differ. No alpha is written here.
input::Picture Pattern8(int w, int h) {
  input::Picture p;
  input::picture_detail::Allocate(&p, w, h, 8, false);
  for (int i = 0; i < 16; ++i) {
    p.palette[i][0] = uint8_t(i * 16);
    p.palette[i][1] = uint8_t(255 - i * 16);
    p.palette[i][2] = uint8_t(i * 5);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels[size_t(y) * w + x] = uint8_t((x + 3 * y) % 16);
  return p;
}

// Encodes the pixels first, because the header stores their size and the file header the offset
// that follows from header and palette. The run-length option needs an 8-bit picture, since it
// reads one byte per pixel.
Bytes Bmp(const input::Picture& p, const BmpOptions& o) {
  const bool pal = p.depth == 8;
  const uint32_t bits = pal ? 8 : o.bitfields16 ? 16 : 24;
  Bytes pixels;
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and take 16.
  const size_t stride = ((size_t(p.width) * bits + 31) / 32) * 4;
  if (o.rle8) {
    // Rows bottom-up: the first half of each row as a run-length pair per pixel, then an
    // end-of-line (or a delta that skips nothing) to exercise both codes.
    for (int r = 0; r < p.height; ++r) {
      const int y = p.height - 1 - r;
      const uint8_t* row = &p.pixels[size_t(y) * p.width];
      int x = 0;
      if (p.width >= 4) {  // a literal run of 3
        // Zero escapes to a literal run of 3 indices, and the last zero pads the odd count to an
        // even length. Literal runs start at 3 because 0, 1 and 2 after the escape are codes of
        // their own.
        pixels.insert(pixels.end(), {0, 3, row[0], row[1], row[2], 0});
        x = 3;
      }
      for (; x < p.width; ++x) pixels.insert(pixels.end(), {1, row[x]});
      // Ends the line. A row of five indices a to e becomes 0 3 a b c 0, 1 d, 1 e, 0 0.
      pixels.insert(pixels.end(), {0, 0});
    }
    // The code 0 1 ends the bitmap.
    pixels.insert(pixels.end(), {0, 1});
  } else {
    for (int r = 0; r < p.height; ++r) {
      const int y = o.top_down ? r : p.height - 1 - r;
      Bytes row;
      for (int x = 0; x < p.width; ++x) {
        if (pal) {
          row.push_back(p.pixels[size_t(y) * p.width + x]);
        } else {
          const uint8_t* c = &p.pixels[(size_t(y) * p.width + x) * 3];
          // Packs red into the top 5 bits, green into 6 and blue into 5, matching the masks in the
          // header: 255, 128, 0 gives 0xFC00.
          if (bits == 16)
            veld::AppendLE16(row, ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
          else
            row.insert(row.end(), {c[2], c[1], c[0]});
        }
      }
      row.resize(stride, 0);
      pixels.insert(pixels.end(), row.begin(), row.end());
    }
  }
  Bytes palette;
  if (pal)
    for (int i = 0; i < 256; ++i) {
      palette.insert(palette.end(), {p.palette[i][2], p.palette[i][1], p.palette[i][0]});
      // The 12-byte header goes with three-byte palette entries; the larger ones have a fourth,
      // reserved byte.
      if (o.header != 12) palette.push_back(0);
    }
  Bytes header;
  if (o.header == 12) {
    veld::AppendLE32(header, 12);
    veld::AppendLE16(header, uint32_t(p.width));
    veld::AppendLE16(header, uint32_t(p.height));
    veld::AppendLE16(header, 1);
    veld::AppendLE16(header, bits);
  } else {
    veld::AppendLE32(header, o.header);
    veld::AppendLE32(header, uint32_t(p.width));
    // A negative height tells the reader that the first stored row is the top one.
    veld::AppendLE32(header, uint32_t(o.top_down ? -p.height : p.height));
    veld::AppendLE16(header, 1);
    veld::AppendLE16(header, bits);
    veld::AppendLE32(header, o.rle8 ? 1 : bits == 16 ? 3 : 0);
    veld::AppendLE32(header, uint32_t(pixels.size()));
    veld::AppendLE32(header, 2835);
    veld::AppendLE32(header, 2835);
    veld::AppendLE32(header, pal ? 256 : 0);
    veld::AppendLE32(header, 0);
    // With a 40-byte header the masks follow it as 12 extra bytes; in the larger headers the same
    // position is part of the header itself. Either way they count in header.size(), which keeps
    // the pixel offset right.
    if (bits == 16 || o.header > 40) {
      veld::AppendLE32(header, bits == 16 ? 0xF800 : 0);
      veld::AppendLE32(header, bits == 16 ? 0x07E0 : 0);
      veld::AppendLE32(header, bits == 16 ? 0x001F : 0);
    }
    if (o.header > 40) header.resize(o.header, 0);
  }
  Bytes out{'B', 'M'};
  // An 8-bit picture with a 40-byte header has its pixels at 14 + 40 + 1024 = 1078.
  const uint32_t offset = uint32_t(14 + header.size() + palette.size());
  veld::AppendLE32(out, uint32_t(offset + pixels.size()));
  veld::AppendLE32(out, 0);
  veld::AppendLE32(out, offset);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// Collects the pixels in file order as small byte groups, so that one packet loop serves 1, 3 and
// 4 bytes per pixel. Palettised pictures stay at one byte per pixel even with alpha asked for.
Bytes Tga(const input::Picture& p, bool rle, bool top_down, bool with_alpha) {
  const bool pal = p.depth == 8;
  const int bpp = pal ? 1 : with_alpha ? 4 : 3;
  // The third byte is the image type: 1 for palettised and 2 for true colour, plus 8 when
  // run-length coded.
  Bytes out{0, uint8_t(pal ? 1 : 0), uint8_t((pal ? 1 : 2) | (rle ? 8 : 0))};
  veld::AppendLE16(out, 0);
  veld::AppendLE16(out, pal ? 256 : 0);
  out.push_back(pal ? 24 : 0);
  veld::AppendLE16(out, 0);
  veld::AppendLE16(out, 0);
  veld::AppendLE16(out, uint32_t(p.width));
  veld::AppendLE16(out, uint32_t(p.height));
  out.push_back(uint8_t(bpp * 8));
  // The low bits give the number of alpha bits, and 0x20 puts the origin at the top.
  out.push_back(uint8_t((with_alpha ? 8 : 0) | (top_down ? 0x20 : 0)));
  if (pal)
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {p.palette[i][2], p.palette[i][1], p.palette[i][0]});
  std::vector<Bytes> stream;
  for (int r = 0; r < p.height; ++r) {
    const int y = top_down ? r : p.height - 1 - r;
    for (int x = 0; x < p.width; ++x) {
      const size_t i = size_t(y) * p.width + x;
      if (pal) {
        stream.push_back({p.pixels[i]});
      } else {
        Bytes px{p.pixels[i * 3 + 2], p.pixels[i * 3 + 1], p.pixels[i * 3]};
        if (with_alpha) px.push_back(p.alpha[i]);
        stream.push_back(px);
      }
    }
  }
  if (!rle) {
    for (auto& px : stream) out.insert(out.end(), px.begin(), px.end());
    return out;
  }
  // Packets of up to 128 pixels that run across rows: repeats where neighbours match,
  // raw packets otherwise.
  size_t i = 0;
  while (i < stream.size()) {
    size_t run = 1;
    while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i]) ++run;
    if (run > 1) {
      // The count is stored less one, so 128 equal pixels give 0xFF.
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), stream[i].begin(), stream[i].end());
      i += run;
      continue;
    }
    // A raw packet stops before a pixel that equals its successor, leaving that pair to a repeat
    // packet. A B C C becomes a raw packet of 2 and a repeat of 2.
    size_t raw = 1;
    while (i + raw < stream.size() && raw < 128 && !(i + raw + 1 < stream.size() && stream[i + raw] == stream[i + raw + 1]))
      ++raw;
    out.push_back(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; ++k) out.insert(out.end(), stream[i + k].begin(), stream[i + k].end());
    i += raw;
  }
  return out;
}

Bytes Pcx(const input::Picture& p) {
  const bool pal = p.depth == 8;
  const uint32_t planes = pal ? 1 : 3;
  // Lines take an even number of bytes: width 5 is stored as 6, width 4 stays 4.
  const uint32_t line = uint32_t((p.width + 1) & ~1);
  Bytes out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The header holds the last column and row, not the size; the first ones stay zero.
  out[8] = uint8_t(p.width - 1);
  out[9] = uint8_t((p.width - 1) >> 8);
  out[10] = uint8_t(p.height - 1);
  out[11] = uint8_t((p.height - 1) >> 8);
  out[65] = uint8_t(planes);
  out[66] = uint8_t(line);
  out[67] = uint8_t(line >> 8);
  // One run-length stream over all lines: runs may cross a line's end.
  Bytes raw;
  for (int y = 0; y < p.height; ++y)
    for (uint32_t pl = 0; pl < planes; ++pl)
      for (uint32_t x = 0; x < line; ++x) {
        // The padding byte repeats the last pixel of the row.
        const int cx = std::min<int>(int(x), p.width - 1);
        raw.push_back(pal ? p.pixels[size_t(y) * p.width + cx] : p.pixels[(size_t(y) * p.width + cx) * 3 + pl]);
      }
  for (size_t i = 0; i < raw.size();) {
    size_t run = 1;
    while (i + run < raw.size() && run < 63 && raw[i + run] == raw[i]) ++run;
    // A byte with both top bits set is a count, so a single value from 0xC0 up needs a count of
    // its own: 0xC5 is written as 0xC1 0xC5. The count has six bits, hence the limit of 63.
    if (run > 1 || raw[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(raw[i]);
    i += run;
  }
  if (pal) {
    // The value 12 marks the 768 palette bytes that end the file.
    out.push_back(12);
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {p.palette[i][0], p.palette[i][1], p.palette[i][2]});
  }
  return out;
}

// Palettised pictures ignore the alpha option. For 24-bit ones colour and alpha are interleaved;
// at other depths the pixels are passed on as four-byte RGBA.
Bytes Png(const input::Picture& p, bool with_alpha) {
  if (p.depth == 8)
    return testsupport::PngBytes(p.pixels.data(), p.width, p.height, PNG_FORMAT_RGB_COLORMAP, p.palette, 256);
  if (!with_alpha) return testsupport::PngBytes(p.pixels.data(), p.width, p.height, PNG_FORMAT_RGB);
  Bytes src;
  if (p.depth == 24) {
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
      src.insert(src.end(), &p.pixels[i * 3], &p.pixels[i * 3] + 3);
      src.push_back(p.alpha[i]);
    }
  } else {
    src = p.pixels;
  }
  return testsupport::PngBytes(src.data(), p.width, p.height, PNG_FORMAT_RGBA);
}

Bytes Jpeg(const input::Picture& p, int quality, bool grey) {
  if (!grey) return testsupport::JpegBytes(p.pixels.data(), p.width, p.height, 3, quality);
  // The grey picture is the green channel alone, which needs three bytes per pixel in the source.
  Bytes green(size_t(p.width) * p.height);
  for (size_t i = 0; i < green.size(); ++i) green[i] = p.pixels[i * 3 + 1];
  return testsupport::JpegBytes(green.data(), p.width, p.height, 1, quality);
}

Bytes Tiff(const input::Picture& p, bool with_alpha, bool tiled_lzw) {
  const std::string dir = testsupport::MakeTempDir("tiffw");
  const std::string path = dir + "/t.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  const int spp = p.depth == 8 ? 1 : with_alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.depth == 8 ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  if (with_alpha) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  std::vector<uint16_t> r(256), g(256), b(256);
  if (p.depth == 8) {
    for (int i = 0; i < 256; ++i) {
      // Multiplying by 257 spreads 8 bits over 16, so 255 becomes 65535.
      r[i] = uint16_t(p.palette[i][0] * 257);
      g[i] = uint16_t(p.palette[i][1] * 257);
      b[i] = uint16_t(p.palette[i][2] * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  Bytes px;
  for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
    if (p.depth == 8) {
      px.push_back(p.pixels[i]);
      continue;
    }
    px.insert(px.end(), &p.pixels[i * 3], &p.pixels[i * 3] + 3);
    if (with_alpha) px.push_back(p.alpha[i]);
  }
  const size_t stride = size_t(p.width) * spp;
  if (tiled_lzw) {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The predictor tag belongs to the LZW codec, so the compression has to be set first.
    TIFFSetField(t, TIFFTAG_PREDICTOR, 2);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    Bytes tile(16 * 16 * size_t(spp));
    for (int ty = 0; ty < p.height; ty += 16)
      for (int tx = 0; tx < p.width; tx += 16) {
        // Tiles at the right and bottom edges are written at full size too; clearing keeps the
        // previous tile's pixels out of the part beyond the picture.
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < 16 && ty + y < p.height; ++y)
          for (int x = 0; x < 16 && tx + x < p.width; ++x)
            std::memcpy(&tile[(size_t(y) * 16 + x) * spp], &px[size_t(ty + y) * stride + size_t(tx + x) * spp], size_t(spp));
        TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
      }
  } else {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    // Three rows per strip give several strips: 8 rows make strips of 3, 3 and 2.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
    for (int y = 0; y < p.height; ++y) TIFFWriteScanline(t, &px[size_t(y) * stride], uint32_t(y), 0);
  }
  // Closing writes out what libtiff still holds, so the file can only be read back after it.
  TIFFClose(t);
  Bytes out = testsupport::ReadAll(path);
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  return out;
}

namespace {
// Appends to the vector given to EGifOpen as user data. Returning n reports success; giflib takes
// a smaller count as a write error.
int WriteBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
}  // namespace

// Writes the same 8-bit picture as many times as asked. The output vector has to live until
// EGifCloseFile, which still writes to it.
Bytes Gif(const input::Picture& p, int pictures, bool interlace, bool local_palette) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, WriteBytes, &err);
  EGifSetGifVersion(gif, true);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = GifColorType{p.palette[i][0], p.palette[i][1], p.palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // With a local palette the screen's palette is all black, so only the local one gives the
  // picture's colours.
  GifColorType black[256] = {};
  ColorMapObject* screen = local_palette ? GifMakeMapObject(256, black) : map;
  EGifPutScreenDesc(gif, p.width, p.height, 8, 0, screen);
  for (int n = 0; n < pictures; ++n) {
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlace, local_palette ? map : nullptr);
    std::vector<int> rows;
    if (interlace) {
      // giflib stores lines in the order they are put, so the four interlace passes are laid out
      // here. Ten rows go out as 0 8, 4, 2 6, 1 3 5 7 9.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int r = start[pass]; r < p.height; r += step[pass]) rows.push_back(r);
    } else {
      for (int r = 0; r < p.height; ++r) rows.push_back(r);
    }
    for (int r : rows) {
      // EGifPutLine wants a writable line, so it gets a copy of the row.
      Bytes line(&p.pixels[size_t(r) * p.width], &p.pixels[size_t(r) * p.width] + p.width);
      EGifPutLine(gif, line.data(), p.width);
    }
  }
  EGifCloseFile(gif, &err);
  // Without a local palette both names point to one map, which must be freed just once.
  if (screen != map) GifFreeMapObject(screen);
  GifFreeMapObject(map);
  return out;
}

}  // namespace testimg
