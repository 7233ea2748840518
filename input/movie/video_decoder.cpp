// The intra-coded video sample formats (uncompressed RGB and packed 4:2:2, Motion-JPEG,
// PNG), the codec table, and stepping a decoder to a sample.
#include <algorithm>
#include <cstring>

#include "input/image/picture.h"
#include "input/movie/media.h"
#include "input/movie/yuv.h"
#include "input/riff.h"

namespace input {

std::unique_ptr<VideoDecoder> MakeVpxDecoder(bool vp9, std::string* error);
std::unique_ptr<VideoDecoder> MakeAv1Decoder(std::string* error);

namespace {

// Rows of uncompressed samples: the sample's bytes split evenly over the rows, at least as
// many as a row needs.
class PackedDecoder : public VideoDecoder {
 public:
  // The names follow the byte order in the sample; the 555 words are stored high byte first.
  enum class Layout { kRgb24, kArgb32, kRgb555, kGray8, kUyvy, kYuv2 };
  // The height must not be zero, since Decode divides by it; MakeVideoDecoder asks MovieSizeOk
  // before building one.
  PackedDecoder(Layout layout, int32_t w, int32_t h) : layout_(layout), width_(w), height_(h) {}

  bool Decode(const uint8_t* data, size_t size, MoviePicture* out) override {
    const size_t need = MinRow();
    // The row length comes from the sample, so padded rows need no extra setting: 128 bytes over 4
    // rows of ten RGB pixels give 32 a row, of which 30 are read.
    const size_t row = size / size_t(height_);
    // A short sample is refused before the output is touched, so the picture shown earlier
    // survives.
    if (row < need) return false;
    out->Resize(width_, height_);
    out->has_alpha = layout_ == Layout::kArgb32;
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* p = data + row * size_t(y);
      uint32_t* o = &out->pixels[size_t(y) * size_t(width_)];
      switch (layout_) {
        case Layout::kRgb24:
          for (int32_t x = 0; x < width_; ++x, p += 3) o[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
          break;
        case Layout::kArgb32:
          for (int32_t x = 0; x < width_; ++x, p += 4)
            o[x] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (p[2] << 8) | p[3];
          break;
        case Layout::kRgb555:
          for (int32_t x = 0; x < width_; ++x, p += 2) {
            const uint32_t v = (uint32_t(p[0]) << 8) | p[1];
            const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            // Five bits become eight by repeating the top bits below, so that 31 gives 255 and 16
            // gives 132; a plain shift would stop at 248.
            o[x] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
          }
          break;
        case Layout::kGray8:
          // The multiplication copies the gray value into all three colours: 0x80 becomes
          // 0x808080.
          for (int32_t x = 0; x < width_; ++x) o[x] = 0xFF000000u | (uint32_t(p[x]) * 0x010101u);
          break;
        case Layout::kUyvy:
        case Layout::kYuv2:
          // Four bytes hold two pixels that share one pair of chroma values.
          for (int32_t x = 0; x < width_; x += 2, p += 4) {
            int32_t u, y0, v, y1;
            if (layout_ == Layout::kUyvy) {
              u = p[0], y0 = p[1], v = p[2], y1 = p[3];
            } else {  // luma, then chroma stored as signed bytes
              // Flipping the top bit moves signed chroma to the range centred on 128: 0 becomes
              // 128, and -128 becomes 0.
              y0 = p[0], u = p[1] ^ 0x80, y1 = p[2], v = p[3] ^ 0x80;
            }
            o[x] = YuvPixel(y0, u, v);
            // With an odd width the last group still has a second luma value, but there is no
            // pixel to put it in.
            if (x + 1 < width_) o[x + 1] = YuvPixel(y1, u, v);
          }
          break;
      }
    }
    return true;
  }

 private:
  size_t MinRow() const {
    const size_t w = size_t(width_);
    switch (layout_) {
      case Layout::kRgb24: return w * 3;
      case Layout::kArgb32: return w * 4;
      case Layout::kRgb555: return w * 2;
      case Layout::kGray8: return w;
      // The 4:2:2 layouts round up to whole pairs, so a width of 5 needs 12 bytes.
      default: return (w + 1) / 2 * 4;
    }
  }
  Layout layout_;
  int32_t width_, height_;
};

void FromStill(const Picture& pic, MoviePicture* out) {
  out->Resize(pic.width, pic.height);
  const size_t count = size_t(pic.width) * size_t(pic.height);
  // Alpha counts only if there is a value for each pixel; otherwise the picture is made opaque.
  const bool alpha = pic.alpha.size() >= count;
  out->has_alpha = alpha;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* c = pic.depth == 8 ? pic.palette[pic.pixels[i]] : &pic.pixels[i * 3];
    out->pixels[i] = (alpha ? uint32_t(pic.alpha[i]) << 24 : 0xFF000000u) | (uint32_t(c[0]) << 16) | (c[1] << 8) | c[2];
  }
}

// Each sample a whole still picture (JPEG, PNG).
class StillDecoder : public VideoDecoder {
 public:
  explicit StillDecoder(PictureFormat format) : format_(format) {}
  bool Decode(const uint8_t* data, size_t size, MoviePicture* out) override {
    Picture pic;
    std::string error;
    if (!LoadPicture(format_, data, size, true, &pic, &error)) return false;
    const size_t count = size_t(pic.width) * size_t(pic.height);
    // FromStill indexes the pixels without checks, so one byte per pixel at depth 8, or three at
    // depth 24, must be there first.
    if (pic.pixels.size() < count * size_t(pic.depth / 8)) return false;
    FromStill(pic, out);
    return true;
  }

 private:
  PictureFormat format_;
};

}  // namespace

// These are the codecs that MakeVideoDecoder gives to PackedDecoder and StillDecoder, which keep
// nothing from one sample to the next. Keep the two lists in step.
bool IsIntraCodec(const std::string& codec) {
  return codec == "raw " || codec == "2vuy" || codec == "yuv2" || codec == "jpeg" || codec == "mjpa" ||
         codec == "png ";
}

std::unique_ptr<VideoDecoder> MakeVideoDecoder(const std::string& codec, int32_t width, int32_t height,
                                               int32_t depth, std::string* error) {
  using L = PackedDecoder::Layout;
  // Only the uncompressed formats depend on this size, as their samples do not carry one.
  const bool sized = MovieSizeOk(width, height);
  if (codec == "raw " || codec == "2vuy" || codec == "yuv2") {
    if (!sized) {
      *error = "the picture size is not usable";
      return nullptr;
    }
    L layout;
    // The depth is looked at for "raw " alone; the two 4:2:2 codecs fix their layout by name.
    if (codec == "2vuy") layout = L::kUyvy;
    else if (codec == "yuv2") layout = L::kYuv2;
    else if (depth == 24) layout = L::kRgb24;
    else if (depth == 32) layout = L::kArgb32;
    else if (depth == 16) layout = L::kRgb555;
    else if (depth == 40) layout = L::kGray8;
    else {
      *error = "uncompressed video of depth " + std::to_string(depth) + " is not read";
      return nullptr;
    }
    return std::make_unique<PackedDecoder>(layout, width, height);
  }
  if (codec == "jpeg" || codec == "mjpa") return std::make_unique<StillDecoder>(PictureFormat::kJpeg);
  if (codec == "png ") return std::make_unique<StillDecoder>(PictureFormat::kPng);
  if (codec == "vp09" || codec == "V_VP9") return MakeVpxDecoder(true, error);
  if (codec == "V_VP8") return MakeVpxDecoder(false, error);
  if (codec == "av01" || codec == "V_AV1") return MakeAv1Decoder(error);
  *error = "the video format '" + codec + "' is not one this reader decodes";
  return nullptr;
}

bool ReadSample(ByteSource* source, const MediaSample& s, std::vector<uint8_t>* out) {
  // The offset is tested before the subtraction, which could otherwise wrap. In a file of 1000
  // bytes, a sample of 200 at offset 900 fails because only 100 are left.
  if (s.size > kMaxSampleBytes || s.offset > source->Size() || source->Size() - s.offset < s.size) return false;
  out->resize(s.size);
  return s.size == 0 || source->ReadExact(s.offset, out->data(), s.size);
}

// The samples must be in time order. The search finds the first sample later than the time and
// steps back one: with times 0, 40 and 80, a time of 50 gives index 1, and so does 40. A time
// before the first sample gives 0, and so does an empty list, so the caller must check for that.
size_t SampleAtTime(const std::vector<MediaSample>& samples, int64_t time) {
  auto it = std::upper_bound(samples.begin(), samples.end(), time,
                             [](int64_t t, const MediaSample& m) { return t < m.time; });
  return it == samples.begin() ? 0 : size_t(it - samples.begin()) - 1;
}

// Keeps next_ one past the last sample handed to the decoder, which tells whether decoding can
// carry on or must restart.
bool VideoStepper::Show(uint32_t index, MoviePicture* pic) {
  const std::vector<MediaSample>& samples = *samples_;
  if (index >= samples.size()) return false;
  if (intra_) {
    next_ = index + 1;
    return ReadSample(source_, samples[index], &bytes_) && decoder_->Decode(bytes_.data(), bytes_.size(), pic);
  }
  // The picture is not written here, so the caller must pass the one that the last call filled.
  if (index + 1 == next_) return true;  // already shown
  uint32_t start = next_;
  // Back, or a key sample between here and the target: start again from the last key sample.
  uint32_t key = index;
  while (key > 0 && !samples[key].key) --key;
  // With next_ at 5 and a target of 12 whose key sample is 10, decoding jumps to 10 and skips 5 to
  // 9. If the key sample is at or before next_, going on from next_ costs no more and needs no
  // reset.
  if (index < next_ || key > next_) {
    start = key;
    decoder_->Reset();
  }
  bool ok = true;
  for (uint32_t i = start; i <= index; ++i) {
    // A sample that fails on the way does not stop the run; only the result for the target is
    // returned.
    ok = ReadSample(source_, samples[i], &bytes_) && decoder_->Decode(bytes_.data(), bytes_.size(), pic);
    next_ = i + 1;
  }
  return ok;
}

}  // namespace input
