// The image layer: one module per still-image format, each with an information call (size,
// colour bits, alpha bits, picture count) and a loader into 8-bit palettised or 24-bit
// pixels, plus an alpha plane where the format carries one. Every call works on the file's
// bytes in memory and stays inside them whatever they hold.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace input {

enum class PictureFormat { kBmp, kPcx, kTga, kGif, kTiff, kJpeg, kPng };

// Pictures larger than this in either direction are refused by every loader.
constexpr int32_t kMaxPictureSide = 8192;

struct PictureInfo {
  int32_t width = 0, height = 0;
  int32_t bits = 0;             // colour bits per pixel (without alpha)
  int32_t alpha_bits = 0;       // bits of alpha per pixel, 0 when none
  int32_t bits_per_sample = 0;  // TIFF: bits of each sample; others: bits / channels
  int32_t pictures = 1;         // number of pictures in the file
};

struct Picture {
  int32_t width = 0, height = 0;
  int32_t depth = 0;             // 8: palette indices; 24: R, G, B
  std::vector<uint8_t> pixels;   // rows top to bottom, width * depth / 8 bytes each
  uint8_t palette[256][3] = {};  // R, G, B for depth 8
  std::vector<uint8_t> alpha;    // width * height when the picture carries alpha
};

// The information call; false (with a reason) when the bytes are not a readable picture of
// the format.
bool ReadPictureInfo(PictureFormat format, const uint8_t* data, size_t size, PictureInfo* info,
                     std::string* error);
// Loads the (first) picture. With want_alpha the alpha plane is filled when the file has one.
bool LoadPicture(PictureFormat format, const uint8_t* data, size_t size, bool want_alpha,
                 Picture* picture, std::string* error);

// Whole file, or empty when it cannot be read or is larger than `limit` bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t limit);
// The first `count` bytes (fewer when the file is shorter).
std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count);

// Per-format entry points behind the two calls above.
bool BmpInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool BmpLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error);
bool PcxInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool PcxLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error);
bool TgaInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool TgaLoad(const uint8_t* d, size_t n, bool want_alpha, Picture* pic, std::string* error);
bool GifInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool GifLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error);
bool TiffInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool TiffLoad(const uint8_t* d, size_t n, bool want_alpha, Picture* pic, std::string* error);
bool JpegInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool JpegLoad(const uint8_t* d, size_t n, Picture* pic, std::string* error);
bool PngInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error);
bool PngLoad(const uint8_t* d, size_t n, bool want_alpha, Picture* pic, std::string* error);

// Helpers shared by the modules.
namespace picture_detail {
inline uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
inline uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}
// Sizes the pixel (and alpha) buffers; false when the size is out of range.
bool Allocate(Picture* pic, int32_t width, int32_t height, int32_t depth, bool alpha);
// Gives a 24-bit picture with at most 256 colours a palette and 8-bit pixels.
bool MakePalettised(Picture* pic);
}  // namespace picture_detail

}  // namespace input
