// The image layer's savers: a picture (8-bit palettised or 24-bit RGB, rows top to bottom)
// coded as a file of one still-image format, in memory. BMP, PCX and TGA are our own code;
// PNG, JPEG, TIFF and GIF go through their libraries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/image/picture.h"

namespace input {

struct SaveOptions {
  // TGA: 1 run-length codes the pixels. TIFF: 1 compresses with LZW. Others ignore it.
  int variant = 0;
  int jpeg_quality = 100;  // 1 to 100
};

// Codes the picture. PCX and GIF take 8-bit pictures only; TGA and JPEG store 24-bit pixels
// (8-bit pictures are looked up in their palette); BMP, PNG and TIFF keep the picture's depth.
// False (with a reason) when the picture cannot be stored in the format.
bool EncodePicture(PictureFormat format, const Picture& picture, const SaveOptions& options,
                   std::vector<uint8_t>* out, std::string* error);

// Per-format coders behind EncodePicture; each takes a picture already checked for size.
bool BmpSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error);
bool PcxSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error);
bool TgaSave(const Picture& pic, bool rle, std::vector<uint8_t>* out, std::string* error);
bool GifSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error);
bool PngSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error);
bool JpegSave(const Picture& pic, int quality, std::vector<uint8_t>* out, std::string* error);
bool TiffSave(const Picture& pic, bool lzw, std::vector<uint8_t>* out, std::string* error);

// JPEG from R, G, B rows (width x 3 bytes each) at a quality from 1 to 100.
bool JpegCodeRgb(const uint8_t* rgb, int32_t width, int32_t height, int quality, std::vector<uint8_t>* out);

// The picture's pixels as 24-bit R, G, B rows (8-bit pictures through their palette).
std::vector<uint8_t> PictureRgb(const Picture& pic);

}  // namespace input
