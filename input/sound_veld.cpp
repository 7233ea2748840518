// Veld sound tracks: each frame's packet of the chosen track decoded through the track
// extraction functions.
#include "input/sound_veld.h"

#include <algorithm>
#include <cstdint>

#include "veld/format/veld_movie.h"
#include "veld/seek/veld_seek.h"

namespace input {
namespace {

constexpr uint32_t kVeldOpenFlags = 0x08004000u;  // no background reading, track list

// Owns both the movie and the track reader opened on it, and closes the track first because it was
// opened from the movie.
class VeldReader final : public SoundReader {
 public:
  VeldReader(VeldMovie* movie, VeldSoundTrackReader* track, uint32_t index)
      : movie_(movie), track_(track), index_(index) {}
  ~VeldReader() override {
    VeldSoundTrackClose(track_);
    VeldClose(movie_);
  }
  uint32_t Fill(std::vector<uint8_t>* out, uint64_t) override {
    // Frames are numbered from 1, so the last one is included. track_ can be null after a Rewind
    // that could not reopen the track, and the stream then simply ends.
    while (track_ && frame_ <= movie_->FramesPresent) {
      VeldLoadFrameData(movie_, int32_t(frame_++));
      if (movie_->ReadFailed) return 0;
      const size_t at = out->size();
      // The decode call is given no capacity, so room for the largest packet must exist
      // beforehand; the second resize drops the unused part.
      out->resize(at + track_->LargestPacketOutput);
      const uint32_t got = VeldSoundTrackDecode(track_, out->data() + at);
      out->resize(at + std::min<uint32_t>(got, track_->LargestPacketOutput));
      if (got) return got;
    }
    return 0;
  }
  void Rewind() override {
    // A fresh track reader: the decoder starts again from the first packet's state.
    VeldSoundTrackClose(track_);
    // The reopened track must use the same index, and frame_ returns to 1 with it so that packets
    // and decoder state stay matched.
    track_ = VeldSoundTrackOpen(movie_, index_);
    frame_ = 1;
  }

 private:
  VeldMovie* movie_;
  VeldSoundTrackReader* track_;
  uint32_t index_;
  uint32_t frame_ = 1;
};

}  // namespace

VeldOpenResult OpenVeldSound(const std::string& name, uint32_t track, int fd, SoundFormat* format,
                             int32_t* frame_duration, std::unique_ptr<SoundReader>* reader) {
  VeldPresetTracks(0, nullptr);
  VeldMovie* movie = fd >= 0 ? VeldOpen(VELD_FD_SOURCE(fd), 0x08A04000u)
                             : VeldOpen(name.c_str(), kVeldOpenFlags);
  if (!movie) return VeldOpenResult::kNotVeld;
  movie->VideoEnabled = 0;
  VeldSoundTrackReader* r = VeldSoundTrackOpen(movie, track);
  // RateNum is a divisor below, so 0 must be refused here. Neither handle has passed to a reader
  // yet, so both are closed by hand.
  if (!r || r->SampleRate == 0 || movie->RateNum == 0) {
    VeldSoundTrackClose(r);
    VeldClose(movie);
    return VeldOpenResult::kNoSound;
  }
  format->rate = int32_t(r->SampleRate);
  format->bits = int32_t(r->Bits);
  format->channels = int32_t(r->Channels);
  format->coding = r->Bits == 8 ? SampleCoding::kUnsigned8 : SampleCoding::kSigned16;
  *frame_duration = int32_t(std::min<uint64_t>(100000ull * movie->RateDen / movie->RateNum, INT32_MAX));
  const uint64_t per_second = uint64_t(r->SampleRate) * r->Channels * r->Bits / 8;
  // Estimated from the header's frame count and the whole-number duration: 30000/1001 frames a
  // second gives 3336, and 300 such frames at 176400 bytes a second give 1765411, cut to 1765408.
  const unsigned __int128 total =
      (unsigned __int128)per_second * movie->FrameCount * uint64_t(*frame_duration) / 100000 / 4 * 4;
  // The ceiling is rounded down too, so the total stays a multiple of 4 even when capped.
  format->total = total > UINT64_MAX ? UINT64_MAX / 4 * 4 : uint64_t(total);
  format->buffer_size = int32_t(r->LargestPacketOutput);
  *reader = std::make_unique<VeldReader>(movie, r, track);
  return VeldOpenResult::kOpened;
}

}  // namespace input
