/*
 * Hands an information or load request to the module of the format the caller names; the format is
 * not detected from the bytes. Loaders such as the PCX, JPEG and PNG ones call back into Allocate
 * to check the size and get their buffers. Two readers bring a whole file or its start into
 * memory, and a file that cannot be opened gives an empty result.
 */
#include "input/image/picture.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace input {

namespace picture_detail {

// Refuses a bad size before touching pic. Pixels start at zero, which PcxLoad relies on for rows
// its data does not reach, and alpha starts at 255. The palette is left as it was. A 3 by 2
// picture of depth 24 gets 6 * 3 = 18 bytes.
bool Allocate(Picture* pic, int32_t width, int32_t height, int32_t depth, bool alpha) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  pic->width = width;
  pic->height = height;
  pic->depth = depth;
  const size_t area = size_t(width) * size_t(height);
  pic->pixels.assign(area * size_t(depth / 8), 0);
  if (alpha)
    pic->alpha.assign(area, 255);
  else
    pic->alpha.clear();
  return true;
}

// Numbers the colours in order of first appearance. When there are too many, pixels and depth stay
// unchanged, but the palette entries have been overwritten.
bool MakePalettised(Picture* pic) {
  if (pic->depth != 24) return pic->depth == 8;
  std::map<uint32_t, uint8_t> colours;
  const size_t area = size_t(pic->width) * size_t(pic->height);
  std::vector<uint8_t> index(area);
  for (size_t i = 0; i < area; ++i) {
    const uint8_t* p = &pic->pixels[i * 3];
    const uint32_t key = (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
    auto it = colours.find(key);
    if (it == colours.end()) {
      // Tested before the insertion: with 256 colours, slots 0 to 255 are taken and the next
      // number would not fit a uint8_t.
      if (colours.size() == 256) return false;
      const uint8_t slot = static_cast<uint8_t>(colours.size());
      it = colours.emplace(key, slot).first;
      pic->palette[slot][0] = p[0];
      pic->palette[slot][1] = p[1];
      pic->palette[slot][2] = p[2];
    }
    index[i] = it->second;
  }
  pic->pixels.swap(index);
  pic->depth = 8;
  return true;
}

}  // namespace picture_detail

bool ReadPictureInfo(PictureFormat format, const uint8_t* data, size_t size, PictureInfo* info,
                     std::string* error) {
  *info = PictureInfo{};
  switch (format) {
    case PictureFormat::kBmp: return BmpInfo(data, size, info, error);
    case PictureFormat::kPcx: return PcxInfo(data, size, info, error);
    case PictureFormat::kTga: return TgaInfo(data, size, info, error);
    case PictureFormat::kGif: return GifInfo(data, size, info, error);
    case PictureFormat::kTiff: return TiffInfo(data, size, info, error);
    case PictureFormat::kJpeg: return JpegInfo(data, size, info, error);
    case PictureFormat::kPng: return PngInfo(data, size, info, error);
  }
  return false;
}

bool LoadPicture(PictureFormat format, const uint8_t* data, size_t size, bool want_alpha,
                 Picture* picture, std::string* error) {
  switch (format) {
    case PictureFormat::kBmp: return BmpLoad(data, size, picture, error);
    case PictureFormat::kPcx: return PcxLoad(data, size, picture, error);
    case PictureFormat::kTga: return TgaLoad(data, size, want_alpha, picture, error);
    case PictureFormat::kGif: return GifLoad(data, size, picture, error);
    case PictureFormat::kTiff: return TiffLoad(data, size, want_alpha, picture, error);
    case PictureFormat::kJpeg: return JpegLoad(data, size, picture, error);
    case PictureFormat::kPng: return PngLoad(data, size, want_alpha, picture, error);
  }
  return false;
}

namespace {
// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t limit) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  std::vector<uint8_t> out;
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return out;
  const long size = std::ftell(f.get());
  // ftell gives -1 on failure, so the sign is tested before the cast. The limit is applied before
  // any memory is taken.
  if (size < 0 || uint64_t(size) > limit || std::fseek(f.get(), 0, SEEK_SET) != 0) return out;
  out.resize(size_t(size));
  out.resize(std::fread(out.data(), 1, out.size(), f.get()));
  return out;
}

std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  std::vector<uint8_t> out;
  if (!f) return out;
  out.resize(count);
  // Cuts the buffer from count down to what fread delivered, so a short file leaves no zero bytes
  // at the end.
  out.resize(std::fread(out.data(), 1, count, f.get()));
  return out;
}

}  // namespace input
