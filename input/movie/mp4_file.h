// QuickTime and ISO (MP4) movie files: the movie header and, for each track, its media
// header, handler, first sample description and sample tables (stts, stsc, stsz, stco or
// co64, stss), turned into a list of samples with their places, sizes, times and key flags.
// Edit lists are not applied: media time is movie time. Every box is read inside its parent
// and the file, and the tables are cut to what the file can hold.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/movie/media.h"
#include "input/riff.h"

namespace input {

struct Mp4Track {
  uint32_t id = 0;
  uint32_t handler = 0;         // 'vide', 'soun', ... (big-endian four-character code)
  uint32_t timescale = 0;       // media time units per second
  uint64_t duration = 0;        // media duration in those units
  std::string format;           // the first sample description's code, e.g. "jpeg"
  // Video descriptions.
  int32_t width = 0, height = 0, depth = 0;
  // Sound descriptions.
  int32_t channels = 0, sample_bits = 0, sample_rate = 0;
  int32_t sound_version = 0;
  uint32_t bytes_per_frame = 0;   // of uncompressed sound, from the description or the sample size
  uint32_t lpcm_flags = 0;        // version 2 descriptions: 1 float, 2 big-endian, 4 signed
  bool little_endian = false;     // an 'enda' box asked for little-endian samples
  std::vector<uint8_t> codec_box; // the payload of 'dOps' (Opus)
  // Samples: pictures one by one; uncompressed sound as runs of whole sample frames.
  std::vector<MediaSample> samples;
  uint64_t sample_frames = 0;     // uncompressed sound: sample frames in all runs
  bool samples_timed = false;     // the time-to-sample table gave the samples durations
};

class Mp4File {
 public:
  static std::unique_ptr<Mp4File> Open(std::unique_ptr<ByteSource> source, std::string* error);
  const std::vector<Mp4Track>& Tracks() const { return tracks_; }
  uint32_t Timescale() const { return timescale_; }
  uint64_t Duration() const { return duration_; }
  ByteSource* Source() { return source_.get(); }
  // The first track with the handler, and the n-th (from 0) among them; null when none.
  const Mp4Track* Find(uint32_t handler, uint32_t n = 0) const;

 private:
  std::unique_ptr<ByteSource> source_;
  std::vector<Mp4Track> tracks_;
  uint32_t timescale_ = 0;
  uint64_t duration_ = 0;
  friend class Mp4Parser;
};

// The sound decoder of a track's first description, and for uncompressed sound the bytes of
// one sample frame in the file (0 for a codec); null with a reason for formats not read.
std::unique_ptr<SoundDecoder> Mp4SoundDecoder(const Mp4Track& t, uint32_t* pcm_frame_bytes, std::string* error);

constexpr uint32_t BoxCode(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
         uint32_t(uint8_t(c[3]));
}

}  // namespace input
