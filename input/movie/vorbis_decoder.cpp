// Vorbis packets through libvorbis, as 16-bit samples of at most two channels.
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "input/movie/media.h"

namespace input {
namespace {

// Start must succeed before packets are decoded. Decode then appends interleaved sound to the
// caller's buffer, while PacketFrames counts frames from block sizes alone and keeps its own
// state.
class VorbisDecoder : public SoundDecoder {
 public:
  VorbisDecoder() {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  ~VorbisDecoder() override {
    // The block and the dsp state exist only once Start has set them up. Clearing runs in the
    // reverse order of set-up, because the dsp state refers to info_.
    if (started_) {
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
    }
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }

  bool Start(const std::vector<std::vector<uint8_t>>& headers) {
    // There must be at least three headers, in the order identification, comment, setup;
    // SplitHeaders delivers exactly that.
    for (size_t i = 0; i < 3; ++i) {
      ogg_packet op = Packet(headers[i].data(), headers[i].size());
      // libvorbis takes the identification header only when it is marked as the beginning of the
      // stream.
      op.b_o_s = i == 0;
      if (vorbis_synthesis_headerin(&info_, &comment_, &op) != 0) return false;
    }
    if (info_.channels < 1 || info_.rate < 1 || info_.rate > 768000) return false;
    if (vorbis_synthesis_init(&dsp_, &info_) != 0) return false;
    vorbis_block_init(&dsp_, &block_);
    started_ = true;
    layout_.rate = int32_t(info_.rate);
    // With more than two channels the first two are written and the others dropped, not mixed in.
    layout_.channels = std::min(info_.channels, 2);
    layout_.bits = 16;
    return true;
  }

  bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* out) override {
    if (size == 0) return true;
    ogg_packet op = Packet(data, size);
    // The numbers rise by one a packet, so that libvorbis sees no gap in the sequence.
    op.packetno = ++packet_number_;
    if (vorbis_synthesis(&block_, &op) != 0) return false;
    if (vorbis_synthesis_blockin(&dsp_, &block_) != 0) return false;
    float** pcm = nullptr;
    int n;
    while ((n = vorbis_synthesis_pcmout(&dsp_, &pcm)) > 0) {
      const size_t at = out->size();
      out->resize(at + size_t(n) * size_t(layout_.channels) * 2);
      uint8_t* o = out->data() + at;
      for (int f = 0; f < n; ++f)
        for (int c = 0; c < layout_.channels; ++c) {
          float x = pcm[c][f];
          // Only a NaN differs from itself. It would pass through the clamp and have no defined
          // integer value.
          if (!(x == x)) x = 0;
          // Full scale is 32768, so 0.5 gives 16384, while 1.0 is held at 32767 to fit 16 bits.
          // The low byte is written first.
          const long v = std::lrint(std::clamp(x * 32768.0f, -32768.0f, 32767.0f));
          *o++ = uint8_t(uint16_t(int16_t(v)) & 0xFF);
          *o++ = uint8_t(uint16_t(int16_t(v)) >> 8);
        }
      // Tells libvorbis the frames were taken; without it the loop would get the same ones again.
      vorbis_synthesis_read(&dsp_, n);
    }
    return true;
  }

  // The headers stay loaded, but the overlap from the block before is gone, so the first packet
  // afterwards only primes the decoder.
  void Reset() override {
    vorbis_synthesis_restart(&dsp_);
    packet_number_ = 3;
  }

  // A packet gives a quarter of the block before and a quarter of its own (none for the first).
  uint64_t PacketFrames(const uint8_t* head, size_t head_size, size_t packet_size) override {
    if (head_size == 0) return 0;
    ogg_packet op = Packet(head, head_size);
    const long bs = vorbis_packet_blocksize(&info_, &op);
    if (bs <= 0) return 0;
    const uint64_t frames = prev_block_ ? uint64_t(prev_block_ / 4 + bs / 4) : 0;
    prev_block_ = bs;
    return frames;
  }

 private:
  static ogg_packet Packet(const uint8_t* data, size_t size) {
    ogg_packet op = {};
    // libogg's field is not const, hence the cast. Nothing is copied, so the data must outlive the
    // packet.
    op.packet = const_cast<unsigned char*>(data);
    op.bytes = long(size);
    return op;
  }
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_ = {};
  vorbis_block block_ = {};
  bool started_ = false;
  int64_t packet_number_ = 3;
  long prev_block_ = 0;
};

// Splits the Xiph-laced headers: a count less one, the sizes of all but the last, the data.
bool SplitHeaders(const std::vector<uint8_t>& p, std::vector<std::vector<uint8_t>>* out) {
  if (p.empty() || p[0] != 2) return false;
  size_t at = 1;
  size_t sizes[2] = {};
  for (size_t& s : sizes) {
    for (;;) {
      if (at >= p.size()) return false;
      const uint8_t b = p[at++];
      s += b;
      // A byte of 255 means the size goes on: 255, 45 is 300, and a size of exactly 255 is written
      // 255, 0.
      if (b != 255) break;
    }
  }
  // Tested in this order so that neither subtraction wraps; whatever follows the first two headers
  // is the third.
  if (sizes[0] > p.size() - at || sizes[1] > p.size() - at - sizes[0]) return false;
  out->emplace_back(p.begin() + long(at), p.begin() + long(at + sizes[0]));
  at += sizes[0];
  out->emplace_back(p.begin() + long(at), p.begin() + long(at + sizes[1]));
  at += sizes[1];
  out->emplace_back(p.begin() + long(at), p.end());
  return true;
}

}  // namespace

std::unique_ptr<SoundDecoder> MakeVorbisDecoder(const std::vector<uint8_t>& private_data, std::string* error) {
  std::vector<std::vector<uint8_t>> headers;
  auto d = std::make_unique<VorbisDecoder>();
  if (!SplitHeaders(private_data, &headers) || !d->Start(headers)) {
    *error = "the Vorbis headers are damaged";
    return nullptr;
  }
  return d;
}

}  // namespace input
