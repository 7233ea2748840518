// Decoding a track's sound packets from a chosen sample frame.
#include "input/movie/packet_sound.h"

#include <algorithm>
#include <cstring>

#include "input/riff.h"

namespace input {
namespace {
constexpr uint64_t kPreroll = 3840;  // frames decoded before a seek target (80 ms at 48 kHz)
}

PacketSound::PacketSound(ByteSource* source, std::vector<MediaSample> packets, std::unique_ptr<SoundDecoder> decoder,
                         uint32_t pcm_frame_bytes)
    : source_(source), packets_(std::move(packets)), decoder_(std::move(decoder)) {
  end_.resize(packets_.size());
  uint64_t sum = 0;
  uint8_t head[8];
  for (size_t i = 0; i < packets_.size(); ++i) {
    const MediaSample& p = packets_[i];
    if (pcm_frame_bytes) {
      sum += p.size / pcm_frame_bytes;
    } else {
      const size_t n = std::min<size_t>(p.size, sizeof head);
      if (n && source_->ReadExact(p.offset, head, n)) sum += decoder_->PacketFrames(head, n, p.size);
    }
    end_[i] = sum;
  }
  lead_in_ = std::min(decoder_->LeadIn(), sum);
  total_ = sum - lead_in_;
  want_ = lead_in_;
  position_ = lead_in_;
}

bool PacketSound::DecodeNext() {
  while (next_packet_ < packets_.size()) {
    const size_t i = next_packet_++;
    pending_.clear();
    pending_at_ = 0;
    const bool ok = ReadSample(source_, packets_[i], &bytes_) && decoder_->Decode(bytes_.data(), bytes_.size(), &pending_);
    const uint64_t fb = FrameBytes();
    if (!ok) pending_.clear();
    // A packet's frames end where its count says: what it gave are the last of them.
    const uint64_t got = std::min<uint64_t>(pending_.size() / fb, end_[i]);
    pending_.resize(size_t(got * fb));
    position_ = end_[i] - got;
    if (!pending_.empty()) return true;
  }
  return false;
}

void PacketSound::Seek(uint64_t frame) {
  want_ = std::min(frame, total_) + lead_in_;
  // The packet holding the target, and enough before it for the decoder to settle.
  const uint64_t from = want_ > kPreroll ? want_ - kPreroll : 0;
  size_t p = size_t(std::upper_bound(end_.begin(), end_.end(), from) - end_.begin());
  if (p > 0) --p;  // one packet more: a codec's first packet after a restart gives no sound
  decoder_->Reset();
  next_packet_ = p;
  pending_.clear();
  pending_at_ = 0;
  position_ = p ? end_[p - 1] : 0;
}

size_t PacketSound::Read(uint8_t* dest, size_t bytes) {
  const uint64_t fb = FrameBytes();
  if (fb == 0) return 0;
  bytes -= bytes % fb;
  size_t done = 0;
  const uint64_t end = total_ + lead_in_;
  while (done < bytes && want_ < end) {
    if (pending_at_ >= pending_.size() && !DecodeNext()) break;
    const uint64_t have_from = position_ + pending_at_ / fb;
    const uint64_t have_to = position_ + pending_.size() / fb;
    if (have_to <= want_) {
      pending_at_ = pending_.size();
      continue;
    }
    if (have_from < want_) pending_at_ = size_t((want_ - position_) * fb);
    else if (have_from > want_) {
      // A gap in the decoded sound (a damaged packet): silence in its place.
      const uint64_t gap = std::min<uint64_t>((have_from - want_), (bytes - done) / fb);
      std::memset(dest + done, Layout().bits == 8 ? 0x80 : 0, size_t(gap * fb));
      done += size_t(gap * fb);
      want_ += gap;
      continue;
    }
    const uint64_t frames = std::min<uint64_t>({(pending_.size() - pending_at_) / fb, (bytes - done) / fb, end - want_});
    std::memcpy(dest + done, pending_.data() + pending_at_, size_t(frames * fb));
    done += size_t(frames * fb);
    pending_at_ += size_t(frames * fb);
    want_ += frames;
  }
  return done;
}

}  // namespace input
