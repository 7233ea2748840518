// GIF through giflib: the information call counts the pictures without decoding them; the
// loader decodes the first picture (interlaced or not, local or global palette) onto the
// logical screen filled with the background colour.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

// A cursor over the caller's bytes, which it does not own; at never passes size.
struct MemoryReader {
  const uint8_t* data;
  size_t size, at;
};

// Copies no more than what is left, so at the end of the data giflib gets a short count and
// reports the failure itself.
int ReadMemory(GifFileType* gif, GifByteType* dest, int count) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  if (count < 0) return 0;
  const size_t n = std::min(size_t(count), r->size - r->at);
  if (n) std::memcpy(dest, r->data + r->at, n);
  r->at += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// The handle keeps the reader's address, so the reader must outlive it; both callers declare the
// reader first. 13 bytes are the signature and the logical screen descriptor, and comparing four
// characters lets 87a and 89a through.
GifPtr Open(MemoryReader* reader, std::string* error) {
  if (reader->size < 13 || std::memcmp(reader->data, "GIF8", 4) != 0) {
    Fail(error, "not a GIF file");
    return nullptr;
  }
  int err = 0;
  GifPtr gif(DGifOpen(reader, ReadMemory, &err));
  if (!gif) Fail(error, "not a GIF file");
  return gif;
}

// Skips the data blocks of an extension or of a picture's code stream.
bool SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  // giflib hands back a null block after the last one, which ends the loop.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

bool SkipCode(GifFileType* gif) {
  int size = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &size, &block) == GIF_ERROR) return false;
  while (block) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

bool GifInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  MemoryReader reader{d, n, 0};
  GifPtr gif = Open(&reader, error);
  if (!gif) return false;
  info->width = gif->SWidth;
  info->height = gif->SHeight;
  // The depth comes from the global colour table. Without one it is 8 until the first picture's
  // local table, if it has one, replaces it below.
  info->bits = gif->SColorMap ? gif->SColorMap->BitsPerPixel : 8;
  info->bits_per_sample = info->bits;
  info->pictures = 0;
  GifRecordType type;
  do {
    // Damage from here on only ends the count: the pictures found so far are reported, and the
    // call fails only when there are none.
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      ++info->pictures;
      if (info->pictures == 1 && !gif->SColorMap && gif->Image.ColorMap)
        info->bits = info->bits_per_sample = gif->Image.ColorMap->BitsPerPixel;
      // The code stream has to be read to its end, or the next record type would be taken from the
      // middle of it.
      if (!SkipCode(gif.get())) break;
    } else if (type == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif.get())) break;
    }
  } while (type != TERMINATE_RECORD_TYPE);
  if (info->pictures == 0) return Fail(error, "GIF file holds no picture");
  return true;
}

bool GifLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error) {
  MemoryReader reader{d, n, 0};
  GifPtr gif = Open(&reader, error);
  if (!gif) return false;
  if (!Allocate(pic, gif->SWidth, gif->SHeight, 8, false)) return Fail(error, "GIF size out of range");
  // The whole screen gets the background index first, since the picture may cover only a part of
  // it.
  std::memset(pic->pixels.data(), gif->SBackGroundColor, pic->pixels.size());
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return Fail(error, "GIF file damaged");
    if (type == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif.get())) return Fail(error, "GIF file damaged");
      continue;
    }
    // In a do loop, continue goes to the test at the bottom, so the terminator leaves the loop
    // here and ends in the failure after it.
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return Fail(error, "GIF file damaged");
    const GifImageDesc& desc = gif->Image;
    // The picture's own table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map)
      for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        pic->palette[i][0] = map->Colors[i].Red;
        pic->palette[i][1] = map->Colors[i].Green;
        pic->palette[i][2] = map->Colors[i].Blue;
      }
    if (desc.Width < 1 || desc.Height < 1 || desc.Width > kMaxPictureSide || desc.Height > kMaxPictureSide)
      return Fail(error, "GIF picture size out of range");
    std::vector<GifPixelType> line(size_t(desc.Width));
    // Rows in the order they are stored: interlaced pictures come in four passes.
    std::vector<int> rows;
    if (desc.Interlace) {
      // With 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9, so each row comes
      // once.
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int r = kStart[pass]; r < desc.Height; r += kStep[pass]) rows.push_back(r);
    } else {
      for (int r = 0; r < desc.Height; ++r) rows.push_back(r);
    }
    for (int r : rows) {
      // Rows that fall outside the screen are decoded as well, because the stream can only be read
      // in sequence; the test below then drops them.
      if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return Fail(error, "GIF data damaged");
      const int64_t y = int64_t(desc.Top) + r;
      if (y < 0 || y >= pic->height) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const int64_t px = int64_t(desc.Left) + x;
        // Every index is written as it stands, a transparent one too, since the extensions that
        // would name it were skipped.
        if (px < pic->width) pic->pixels[size_t(y) * pic->width + size_t(px)] = line[x];
      }
    }
    return true;
  } while (type != TERMINATE_RECORD_TYPE);
  return Fail(error, "GIF file holds no picture");
}

}  // namespace input
