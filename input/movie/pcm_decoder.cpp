// Uncompressed sound in any of the container's codings, to 8-bit unsigned (8-bit sources) or
// 16-bit signed little-endian samples, the first two channels.
#include <cmath>
#include <cstring>

#include "input/movie/media.h"

namespace input {
namespace {

// Raw samples of the supported codings are converted to 8-bit unsigned or 16-bit little-endian
// output, appended to the caller's buffer. The constructor fixes the output layout and the source
// width; Decode then steps through whole frames, where Bits puts the bytes in order and Sample16
// reduces the value to 16 bits. No state passes from one packet to the next, so Reset has nothing
// to do.
class PcmDecoder : public SoundDecoder {
 public:
  PcmDecoder(PcmCoding coding, bool big_endian, int32_t rate, int32_t channels)
      : coding_(coding), big_(big_endian), in_channels_(channels) {
    layout_.rate = rate;
    layout_.channels = channels > 2 ? 2 : channels;
    layout_.bits = (coding == PcmCoding::kUnsigned8 || coding == PcmCoding::kSigned8) ? 8 : 16;
    // Indexed by the coding, so the widths must stay in the order of PcmCoding.
    static const int kBytes[] = {1, 1, 2, 3, 4, 4, 8};
    sample_bytes_ = kBytes[int(coding)];
  }

  bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* out) override {
    const size_t frame = size_t(sample_bytes_) * size_t(in_channels_);
    // A partial frame at the end is dropped: 10 bytes of 4-byte frames give 2 frames.
    const size_t frames = size / frame;
    const size_t at = out->size();
    const size_t out_frame = size_t(layout_.channels) * size_t(layout_.bits / 8);
    out->resize(at + frames * out_frame);
    uint8_t* o = out->data() + at;
    for (size_t f = 0; f < frames; ++f) {
      // Each frame starts from its own offset, which passes over channels after the second.
      const uint8_t* p = data + f * frame;
      for (int32_t c = 0; c < layout_.channels; ++c, p += sample_bytes_) {
        // Flipping the top bit moves signed 8-bit silence from 0 to 0x80.
        if (layout_.bits == 8) {
          *o++ = coding_ == PcmCoding::kSigned8 ? uint8_t(p[0] ^ 0x80) : p[0];
          continue;
        }
        const int32_t v = Sample16(p);
        *o++ = uint8_t(v & 0xFF);
        *o++ = uint8_t((v >> 8) & 0xFF);
      }
    }
    return true;
  }
  void Reset() override {}

 private:
  // The sample's bytes in big-endian order.
  uint64_t Bits(const uint8_t* p) const {
    uint64_t v = 0;
    // The bytes 34 12 in little-endian order give 0x1234.
    for (int i = 0; i < sample_bytes_; ++i) v = (v << 8) | p[big_ ? i : sample_bytes_ - 1 - i];
    return v;
  }
  int32_t Sample16(const uint8_t* p) const {
    const uint64_t v = Bits(p);
    switch (coding_) {
      case PcmCoding::kSigned16: return int32_t(int16_t(uint16_t(v)));
      // The top 16 bits are kept and the rest cut off without rounding: 0x123456 becomes 0x1234.
      case PcmCoding::kSigned24: return int32_t(int16_t(uint16_t(v >> 8)));
      case PcmCoding::kSigned32: return int32_t(int16_t(uint16_t(v >> 16)));
      case PcmCoding::kFloat32:
      case PcmCoding::kFloat64: {
        double x;
        if (coding_ == PcmCoding::kFloat32) {
          const uint32_t b = uint32_t(v);
          float f;
          std::memcpy(&f, &b, 4);
          x = f;
        } else {
          std::memcpy(&x, &v, 8);
        }
        if (!(x == x)) return 0;  // not a number
        // Full scale 1.0 gives 32768, one too many for 16 bits, so the value is clamped before the
        // cast.
        x = std::round(x * 32768.0);
        return x > 32767 ? 32767 : x < -32768 ? -32768 : int32_t(x);
      }
      default: return 0;
    }
  }
  PcmCoding coding_;
  bool big_;
  int32_t in_channels_;
  int32_t sample_bytes_ = 2;
};

}  // namespace

std::unique_ptr<SoundDecoder> MakePcmDecoder(PcmCoding coding, bool big_endian, int32_t rate, int32_t channels) {
  // Zero channels would make the frame size in Decode zero, and it is a divisor there.
  if (rate < 1 || channels < 1 || channels > 64) return nullptr;
  return std::make_unique<PcmDecoder>(coding, big_endian, rate, channels);
}

}  // namespace input
