// WebM and Matroska files through libwebm's parser: the segment information, the tracks
// (codec, codec private data, picture size, sound rate and channels) and an index of every
// frame of every block (place, size, time in nanoseconds, key flag), made in one pass. A file
// that is cut short keeps the frames found before the damage.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/movie/media.h"
#include "input/riff.h"

namespace input {

struct WebmTrack {
  uint64_t number = 0;
  int type = 0;                    // 1 video, 2 sound
  std::string codec;               // "V_VP9", "A_OPUS", ...
  std::vector<uint8_t> codec_private;
  int32_t width = 0, height = 0;
  int32_t channels = 0, rate = 0, bits = 0;
  uint64_t default_duration = 0;   // nanoseconds a frame, 0 when not given
  bool alpha = false;
  std::vector<MediaSample> samples;
};

class WebmFile {
 public:
  static std::unique_ptr<WebmFile> Open(std::unique_ptr<ByteSource> source, std::string* error);
  const std::vector<WebmTrack>& Tracks() const { return tracks_; }
  // The first track of the type (1 video, 2 sound); null when none.
  const WebmTrack* Find(int type) const;
  double DurationNs() const { return duration_ns_; }
  // Nanoseconds of one unit of the block times (their rounding step).
  uint64_t TimeStep() const { return time_step_; }
  // The frame rate of a picture track: its frame duration, else the whole or 1000/1001 rate
  // that the frame times are rounded from, else their average spacing, else the segment's
  // length; 15 a second when nothing tells.
  void FrameRate(const WebmTrack& t, int32_t* num, int32_t* den) const;
  ByteSource* Source() { return source_.get(); }

 private:
  friend class WebmIndexer;
  std::unique_ptr<ByteSource> source_;
  std::vector<WebmTrack> tracks_;
  double duration_ns_ = 0;
  uint64_t time_step_ = 1000000;
};

// The sound decoder of a track (Opus, Vorbis, uncompressed), and for uncompressed sound the
// bytes of one sample frame (0 for a codec); null when the codec is not read here.
std::unique_ptr<SoundDecoder> WebmSoundDecoder(const WebmTrack& t, uint32_t* pcm_frame_bytes);

}  // namespace input
