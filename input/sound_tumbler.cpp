// Tumbler sound tracks: each frame's chunk of the chosen track, decoded by the Tumbler
// decoder, frame after frame until the last.
#include "input/sound_tumbler.h"

#include <algorithm>
#include <cstdint>

#include "tumbler/tumble_format.h"
#include "tumbler/tumble_movie.h"

namespace input {
namespace {

// A chunk claiming more than this is damaged.
constexpr size_t kMaxChunkBytes = size_t(64) << 20;

// Owns the open movie and closes it on destruction, so nothing else may close it once a reader
// holds it. frame_ must move together with the movie's own position, because Fill ends the stream
// by comparing it with FrameCount.
class TumblerReader final : public SoundReader {
 public:
  TumblerReader(veld::tumbler::TumbleMovie* movie, uint32_t mask) : movie_(movie), mask_(mask) {}
  ~TumblerReader() override { veld::tumbler::TumbleClose(movie_); }

  uint32_t Fill(std::vector<uint8_t>* out, uint64_t) override {
    // Appends at most one frame's sound per call. Frames that yield nothing are passed over, so a
    // return of 0 means the last frame or a read error was reached, not a silent gap.
    while (frame_ < movie_->FrameCount && !movie_->ReadError) {
      const size_t need = veld::tumbler::TumbleTrackSoundSize(mask_, movie_);
      uint32_t got = 0;
      const size_t at = out->size();
      // Checked before the resize, so a damaged size cannot trigger a huge allocation; that frame
      // leaves got at 0 and is skipped.
      if (need > 0 && need <= kMaxChunkBytes) {
        out->resize(at + need);
        veld::tumbler::TumbleGetTrackSound(mask_, movie_, out->data() + at, need, &got);
        out->resize(at + got);
      }
      // Advances before returning, otherwise the next call would decode the same frame again.
      veld::tumbler::TumbleAdvanceFrame(movie_);
      ++frame_;
      if (got) return got;
    }
    return 0;
  }
  void Rewind() override {
    veld::tumbler::TumbleRewind(movie_);
    frame_ = 0;
  }

 private:
  veld::tumbler::TumbleMovie* movie_;
  uint32_t mask_;
  uint32_t frame_ = 0;
};

}  // namespace

TumblerOpenResult OpenTumblerSound(const std::string& name, int32_t track, int fd, SoundFormat* format,
                                   int32_t* frame_duration, bool* chosen, std::unique_ptr<SoundReader>* reader) {
  using namespace veld::tumbler;
  TumbleMovie* m = fd >= 0 ? TumbleOpen(reinterpret_cast<const void*>(intptr_t(fd)), kTumbleFromHandle, 0)
                           : TumbleOpen(name.c_str(), 0, 0);
  if (!m) return TumblerOpenResult::kNotTumbler;
  int t = -1;
  *chosen = track <= 0;
  if (track <= 0) {
    for (uint32_t i = 0; i < kTrackCount && t < 0; ++i)
      if (m->TrackFormats[i]) t = int(i);
    if (t < 0) {
      TumbleClose(m);
      return TumblerOpenResult::kNoSound;
    }
  } else {
    // Tracks count from 1 and the array from 0: track 3 reads entry 2, and track 9 is cut to 7 and
    // reads entry 6.
    t = std::min<int32_t>(track, 7) - 1;
    if (!m->TrackFormats[t]) {
      TumbleClose(m);
      return TumblerOpenResult::kNoTrackSound;
    }
  }
  const uint32_t d = m->TrackFormats[t];
  format->rate = int32_t(d & kTrackRateMask);
  format->bits = (d & kTrack16Bit) ? 16 : 8;
  format->channels = (d & kTrackStereo) ? 2 : 1;
  format->coding = format->bits == 8 ? SampleCoding::kUnsigned8 : SampleCoding::kSigned16;
  const uint64_t per_second = uint64_t(format->rate) * uint64_t(format->bits / 8 * format->channels);
  format->buffer_size = int32_t(std::min<uint64_t>(2 * per_second, INT32_MAX));
  // A negative rate already is in hundredths of a millisecond, a positive one in milliseconds:
  // -6667 gives 6667 and 67 gives 6700.
  const int64_t duration = m->FrameRate < 0 ? -int64_t(m->FrameRate) : int64_t(m->FrameRate) * 100;
  *frame_duration = int32_t(std::min<int64_t>(duration, INT32_MAX));
  // The product is formed in 128 bits, then cut to a multiple of 4: 11025 bytes a second over 10
  // frames of 6700 gives 7386, stored as 7384.
  format->total = uint64_t((unsigned __int128)per_second * m->FrameCount * uint64_t(duration) / 100000) / 4 * 4;
  *reader = std::make_unique<TumblerReader>(m, 1u << (kTrackMaskShift + uint32_t(t)));
  return TumblerOpenResult::kOpened;
}

}  // namespace input
