// Opus packets through libopus, at 48 kHz, as 16-bit samples of at most two channels.
#include <opus/opus_multistream.h>

#include <algorithm>
#include <cstring>

#include "input/movie/media.h"

namespace input {
namespace {

// Opus packets are decoded by libopus into interleaved 16-bit samples, of which the first one or
// two channels are passed on. MakeOpusDecoder reads either form of header, checks the channel
// layout and calls Start, which must succeed before packets are decoded. PacketFrames counts a
// packet's frames from its first bytes, so positions can be worked out without decoding, and
// LeadIn gives the frames to drop at the start.
constexpr int kMaxPacketFrames = 5760;  // 120 ms at 48 kHz

class OpusDecoder : public SoundDecoder {
 public:
  ~OpusDecoder() override { Close(); }

  bool Start(int channels, int streams, int coupled, const uint8_t* mapping, uint32_t pre_skip) {
    channels_ = channels;
    streams_ = streams;
    coupled_ = coupled;
    std::memcpy(mapping_, mapping, size_t(channels));
    pre_skip_ = pre_skip;
    layout_.rate = 48000;
    // The decoder still produces every coded channel: with 6 coded, channels_ stays 6 and the
    // output has 2.
    layout_.channels = std::min(channels, 2);
    layout_.bits = 16;
    return Open();
  }

  bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* out) override {
    // The upper limit of 1 MiB also keeps the cast to opus_int32 in range.
    if (!dec_ || size == 0 || size > 1 << 20) return false;
    // Room for the longest packet in all coded channels: 11520 samples for stereo.
    pcm_.resize(size_t(kMaxPacketFrames) * size_t(channels_));
    const int n = opus_multistream_decode(dec_, data, opus_int32(size), pcm_.data(), kMaxPacketFrames, 0);
    if (n < 0) return false;
    // Output is appended after what the caller already has; 960 stereo frames add 3840 bytes.
    const size_t at = out->size();
    out->resize(at + size_t(n) * size_t(layout_.channels) * 2);
    uint8_t* o = out->data() + at;
    for (int f = 0; f < n; ++f)
      for (int c = 0; c < layout_.channels; ++c) {
        // The source index steps by the coded channels, not the output channels, which skips the
        // rest of each frame.
        const int16_t v = pcm_[size_t(f) * size_t(channels_) + size_t(c)];
        *o++ = uint8_t(uint16_t(v) & 0xFF);
        *o++ = uint8_t(uint16_t(v) >> 8);
      }
    return true;
  }

  void Reset() override {
    if (dec_) opus_multistream_decoder_ctl(dec_, OPUS_RESET_STATE);
  }

  uint64_t PacketFrames(const uint8_t* head, size_t head_size, size_t packet_size) override {
    if (head_size < 1 || packet_size < 1) return 0;
    // Three frames of 960 samples count as 2880. An unreadable head counts as 0, and the cap
    // equals what Decode can return.
    const int frames = opus_packet_get_nb_frames(head, opus_int32(std::min(head_size, packet_size)));
    const int per = opus_packet_get_samples_per_frame(head, 48000);
    if (frames < 0 || per <= 0) return 0;
    return uint64_t(std::min(frames * per, kMaxPacketFrames));
  }
  uint64_t LeadIn() const override { return pre_skip_; }

 private:
  bool Open() {
    int err = 0;
    dec_ = opus_multistream_decoder_create(48000, channels_, streams_, coupled_, mapping_, &err);
    return dec_ && err == OPUS_OK;
  }
  void Close() {
    if (dec_) opus_multistream_decoder_destroy(dec_);
    dec_ = nullptr;
  }
  OpusMSDecoder* dec_ = nullptr;
  int channels_ = 0, streams_ = 0, coupled_ = 0;
  unsigned char mapping_[255] = {};
  uint32_t pre_skip_ = 0;
  std::vector<opus_int16> pcm_;
};

}  // namespace

std::unique_ptr<SoundDecoder> MakeOpusDecoder(const std::vector<uint8_t>& head, bool iso_box, int32_t channels,
                                              std::string* error) {
  // "OpusHead": magic, version, channels, pre-skip (LE), rate, gain, family, [streams,
  // coupled, mapping]. The ISO box has no magic and big-endian numbers.
  const size_t base = iso_box ? 0 : 8;
  const bool le = !iso_box;
  auto u16 = [&](size_t at) { return le ? uint32_t(head[at] | (head[at + 1] << 8)) : uint32_t((head[at] << 8) | head[at + 1]); };
  // Without a header, the container's channel count decides: one stream, coupled when there is
  // more than one channel.
  int ch = channels, streams = 1, coupled = channels > 1 ? 1 : 0, family = 0;
  uint32_t pre_skip = 0;
  uint8_t mapping[255] = {0, 1};
  if (!head.empty()) {
    if (head.size() < base + 11 || (!iso_box && std::memcmp(head.data(), "OpusHead", 8) != 0)) {
      *error = "the Opus header is damaged";
      return nullptr;
    }
    ch = head[base + 1];
    pre_skip = u16(base + 2);
    family = head[base + 10];
    coupled = ch > 1 ? 1 : 0;
    // Other families carry a table with one mapping byte per channel; 6 channels can be 4 streams
    // with 2 of them coupled.
    if (family != 0) {
      if (head.size() < base + 13 + size_t(ch)) {
        *error = "the Opus header is damaged";
        return nullptr;
      }
      streams = head[base + 11];
      coupled = head[base + 12];
      std::memcpy(mapping, &head[base + 13], size_t(ch));
    }
  }
  if (ch < 1 || ch > 8 || (family == 0 && ch > 2) || streams < 1 || coupled > streams) {
    *error = "the Opus channel layout is not read";
    return nullptr;
  }
  auto d = std::make_unique<OpusDecoder>();
  if (!d->Start(ch, streams, coupled, mapping, pre_skip)) {
    *error = "the Opus decoder could not be started";
    return nullptr;
  }
  return d;
}

}  // namespace input
