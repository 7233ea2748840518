/*
 * Turns the bytes of one compressed or raw video frame into 8-bit palettised or 24-bit RGB pixels.
 * Init must succeed first: it fixes size, codec, masks and starting palette, which Decode then
 * uses for each frame. ChangePalette edits the stored palette between frames, and the next Decode
 * copies it into the picture. The caller passes the same picture each time, since some frames
 * rewrite only part of it.
 */
#include "input/avi_decode.h"

#include <algorithm>
#include <cstring>

#include "input/image/dib.h"
#include "input/image/jpeg_decode.h"
#include "input/riff.h"

namespace input {
namespace {

using picture_detail::Le16;
using picture_detail::Le32;

constexpr uint32_t kMjpg = FourCC('M', 'J', 'P', 'G');
constexpr uint32_t kYuy2 = FourCC('Y', 'U', 'Y', '2');
constexpr uint32_t kYuyv = FourCC('Y', 'U', 'Y', 'V');
constexpr uint32_t kUyvy = FourCC('U', 'Y', 'V', 'Y');
constexpr uint32_t kI420 = FourCC('I', '4', '2', '0');
constexpr uint32_t kIyuv = FourCC('I', 'Y', 'U', 'V');
constexpr uint32_t kYv12 = FourCC('Y', 'V', '1', '2');

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Fixed-point conversion with factors scaled by 256; adding 128 rounds before the shift. Luma 16
// gives 0, and 235 with neutral chroma (128) gives (219 * 298 + 128) >> 8 = 255. Values outside
// the range are clamped.
void YuvToRgb(int y, int u, int v, uint8_t* out) {
  const int c = (y - 16) * 298, d = u - 128, e = v - 128;
  out[0] = Clamp((c + 409 * e + 128) >> 8);
  out[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
  out[2] = Clamp((c + 516 * d + 128) >> 8);
}

}  // namespace

// The picture must already hold w x h pixels of 24 bits, as Decode arranges. A codec that is not
// one of the packed three is read as planar.
bool DecodeYuvFrame(uint32_t codec, const uint8_t* d, size_t n, int32_t w, int32_t h, Picture* pic) {
  const size_t W = size_t(w), H = size_t(h);
  if (codec == kYuy2 || codec == kYuyv || codec == kUyvy) {
    // Two pixels share four bytes, so an odd width still takes a whole group: width 5 needs 12
    // bytes a row.
    const size_t stride = ((W + 1) / 2) * 4;
    if (n < stride * H) return false;
    const bool uyvy = codec == kUyvy;
    for (size_t y = 0; y < H; ++y) {
      const uint8_t* s = d + y * stride;
      uint8_t* out = &pic->pixels[y * W * 3];
      for (size_t x = 0; x < W; ++x) {
        // Pixel 3 lies in the second group and takes its second luma: q[2] in YUY2, q[3] in UYVY.
        const uint8_t* q = s + (x / 2) * 4;
        const int Y = uyvy ? q[1 + (x & 1) * 2] : q[(x & 1) * 2];
        const int U = uyvy ? q[0] : q[1];
        const int V = uyvy ? q[2] : q[3];
        YuvToRgb(Y, U, V, out + x * 3);
      }
    }
    return true;
  }
  // Chroma planes are halved both ways, rounding up: a 5 x 3 frame has 3 x 2 chroma planes and
  // needs 15 + 12 = 27 bytes.
  const size_t cw = (W + 1) / 2, ch = (H + 1) / 2;
  if (n < W * H + 2 * cw * ch) return false;
  const uint8_t* Yp = d;
  const uint8_t* Up = d + W * H;
  const uint8_t* Vp = Up + cw * ch;
  // YV12 stores the V plane before U.
  if (codec == kYv12) std::swap(Up, Vp);
  for (size_t y = 0; y < H; ++y)
    for (size_t x = 0; x < W; ++x)
      YuvToRgb(Yp[y * W + x], Up[(y / 2) * cw + x / 2], Vp[(y / 2) * cw + x / 2], &pic->pixels[(y * W + x) * 3]);
  return true;
}

bool AviDecoder::Init(const std::vector<uint8_t>& f, std::string* error) {
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (f.size() < 40) return fail("the video format is too short");
  const uint32_t header = Le32(f.data());
  const int32_t w = int32_t(Le32(f.data() + 4)), h = int32_t(Le32(f.data() + 8));
  bits_ = Le16(f.data() + 14);
  codec_ = Le32(f.data() + 16);
  uint32_t colours = Le32(f.data() + 32);
  // The lower bound on h also makes the negation below free of overflow.
  if (w < 1 || w > kMaxPictureSide || h == 0 || h < -kMaxPictureSide || h > kMaxPictureSide)
    return fail("the video frame size is out of range");
  width_ = w;
  height_ = h < 0 ? -h : h;
  top_down_ = h < 0;
  switch (codec_) {
    case kDibRgb:
      if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
        return fail("unsupported DIB depth");
      bit_count_ = bits_ <= 8 ? 8 : int32_t(bits_);
      break;
    case kDibBitFields:
      if (bits_ != 16 && bits_ != 32) return fail("unsupported bit-field depth");
      if (f.size() < 52) return fail("bit-field masks missing");
      for (int i = 0; i < 3; ++i) masks_[i] = Le32(f.data() + 40 + 4 * i);
      bit_count_ = int32_t(bits_);
      break;
    case kDibRle8:
    case kDibRle4:
      if (top_down_ || bits_ != (codec_ == kDibRle8 ? 8u : 4u)) return fail("bad RLE format");
      bit_count_ = 8;
      break;
    case kMjpg:
    case kYuy2:
    case kYuyv:
    case kUyvy:
    case kI420:
    case kIyuv:
    case kYv12:
      bit_count_ = 24;
      top_down_ = true;
      break;
    default:
      return fail("no decompressor for this video codec");
  }
  if (bits_ <= 8 && (codec_ == kDibRgb || codec_ == kDibRle8 || codec_ == kDibRle4)) {
    // Zero means a full table, so 4 bits gives 16 entries; a larger count is cut to that, which
    // keeps the index inside palette_.
    if (colours == 0 || colours > (1u << bits_)) colours = 1u << bits_;
    const size_t at = std::min<size_t>(header, f.size());
    for (uint32_t i = 0; i < colours && at + i * 4 + 3 <= f.size(); ++i) {
      // The format stores blue, green, red; palette_ holds red first.
      palette_[i][0] = f[at + i * 4 + 2];
      palette_[i][1] = f[at + i * 4 + 1];
      palette_[i][2] = f[at + i * 4];
    }
  }
  return true;
}

void AviDecoder::ChangePalette(const uint8_t* d, size_t n) {
  if (n < 4) return;
  const uint32_t first = d[0];
  uint32_t count = d[1] ? d[1] : 256;
  // Entries past 255 or past the data are dropped: first 250 with count 10 sets only 250 to 255.
  for (uint32_t i = 0; i < count && first + i < 256 && 4 + i * 4 + 3 <= n; ++i) {
    palette_[first + i][0] = d[4 + i * 4];
    palette_[first + i][1] = d[4 + i * 4 + 1];
    palette_[first + i][2] = d[4 + i * 4 + 2];
  }
}

bool AviDecoder::Decode(const uint8_t* d, size_t n, Picture* pic) {
  const int32_t depth = bit_count_ == 8 ? 8 : 24;
  // Allocating only on a mismatch keeps the previous frame's pixels for frames that build on them.
  if (pic->width != width_ || pic->height != height_ || pic->depth != depth)
    if (!picture_detail::Allocate(pic, width_, height_, depth, false)) return false;
  // Copied before the empty-frame return, so a palette change shows even when no new pixels
  // arrive.
  std::memcpy(pic->palette, palette_, sizeof palette_);
  if (n == 0) return true;
  switch (codec_) {
    case kMjpg: {
      Picture frame;
      // Decoding into a separate picture leaves the old pixels in place when the JPEG fails.
      if (!DecodeJpegFrame(d, n, &frame)) return false;
      // Frames of another size than the header's are placed at the top left.
      const int32_t cw = std::min(frame.width, width_), chh = std::min(frame.height, height_);
      for (int32_t y = 0; y < chh; ++y)
        for (int32_t x = 0; x < cw; ++x) {
          uint8_t* out = &pic->pixels[(size_t(y) * width_ + x) * 3];
          if (frame.depth == 8) {
            const uint8_t v = frame.pixels[size_t(y) * frame.width + x];
            out[0] = out[1] = out[2] = v;
          } else {
            std::memcpy(out, &frame.pixels[(size_t(y) * frame.width + x) * 3], 3);
          }
        }
      return true;
    }
    case kYuy2:
    case kYuyv:
    case kUyvy:
    case kI420:
    case kIyuv:
    case kYv12:
      return DecodeYuvFrame(codec_, d, n, width_, height_, pic);
    default: {
      DibLayout layout;
      layout.width = width_;
      layout.height = height_;
      layout.top_down = top_down_;
      layout.bits = bits_;
      layout.compression = codec_;
      layout.widen_by_shift = true;
      for (int i = 0; i < 3; ++i) layout.masks[i] = masks_[i];
      DecodeDib(layout, d, n, pic);
      // An uncompressed frame shorter than its rows is damaged (what it holds is kept).
      if (codec_ == kDibRgb || codec_ == kDibBitFields) {
        // Rows are padded to four bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16. RLE
        // data has no fixed length, so it skips this check.
        const uint64_t stride = (uint64_t(width_) * bits_ + 31) / 32 * 4;
        if (n < stride * uint64_t(height_)) return false;
      }
      return true;
    }
  }
}

}  // namespace input
