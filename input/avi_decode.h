// The frame decompressor of AVI video: uncompressed DIB frames of 1, 4, 8, 16, 24 and 32
// bits (with palette changes), RLE8 and RLE4, Motion-JPEG and the YUV layouts YUY2, UYVY,
// I420 and YV12. Frames decode into a picture that persists between frames, so that RLE
// frames which skip pixels keep what the frame before left there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/image/picture.h"

namespace input {

class AviDecoder {
 public:
  // Reads the bitmap header (and palette) of the stream; false when the codec is not one of
  // the above.
  bool Init(const std::vector<uint8_t>& format, std::string* error);
  // The decompressed frame's size and bit count (8 for palettised output).
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitCount() const { return bit_count_; }
  uint32_t Codec() const { return codec_; }

  // Decodes one frame's bytes into `picture` (8-bit or 24-bit pixels). An empty frame
  // leaves the picture as it is.
  bool Decode(const uint8_t* data, size_t size, Picture* picture);
  // A palette-change chunk: first entry, count (0 = 256), flags, then R, G, B, flags entries.
  void ChangePalette(const uint8_t* data, size_t size);

 private:
  uint32_t codec_ = 0;
  int32_t width_ = 0, height_ = 0, bit_count_ = 0;
  uint32_t bits_ = 0;
  bool top_down_ = false;
  uint32_t masks_[3] = {};
  uint8_t palette_[256][3] = {};
};

// YUV to RGB for the packed and planar layouts (BT.601, video range).
bool DecodeYuvFrame(uint32_t codec, const uint8_t* data, size_t size, int32_t width, int32_t height, Picture* pic);

}  // namespace input
