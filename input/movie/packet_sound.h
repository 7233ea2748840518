// Sound read as a stream of decoded bytes from a track's packets, from any sample frame:
// the packets' frame counts are known from the sizes (uncompressed sound) or their first
// bytes (Opus, Vorbis), so a seek starts decoding a little before the frame and drops what
// comes before it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "input/movie/media.h"

namespace input {

class PacketSound {
 public:
  // `pcm_frame_bytes`: bytes of one sample frame of uncompressed packets; 0 for a codec.
  PacketSound(ByteSource* source, std::vector<MediaSample> packets, std::unique_ptr<SoundDecoder> decoder,
              uint32_t pcm_frame_bytes);
  const SoundLayout& Layout() const { return decoder_->Layout(); }
  uint32_t FrameBytes() const { return uint32_t(Layout().channels * Layout().bits / 8); }
  uint64_t TotalFrames() const { return total_; }
  // The next Read starts at this sample frame (cut to the end).
  void Seek(uint64_t frame);
  // Up to `bytes` (whole frames); fewer only at the end of the sound or of readable data.
  size_t Read(uint8_t* dest, size_t bytes);

 private:
  bool DecodeNext();  // the next packet into pending_; false at the end
  ByteSource* source_;
  std::vector<MediaSample> packets_;
  std::unique_ptr<SoundDecoder> decoder_;
  std::vector<uint64_t> end_;   // decoded frames up to the end of each packet
  uint64_t lead_in_ = 0, total_ = 0;
  size_t next_packet_ = 0;
  uint64_t position_ = 0;       // decoded-stream frame of pending_[pending_at_]
  std::vector<uint8_t> pending_;
  size_t pending_at_ = 0;
  uint64_t want_ = 0;           // the decoded-stream frame the caller reads next
  std::vector<uint8_t> bytes_;
};

}  // namespace input
