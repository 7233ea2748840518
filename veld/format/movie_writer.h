// Builds complete Veld movies in memory or on disk: header, track tables, frame index and
// frames made of one packet per track followed by an opaque video payload. Used by tests,
// tools and encoders; the header fields can be forced to any value to make damaged files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veld/format/veld_file.h"

namespace veld {

struct WriterTrack {
  uint32_t BufferSize = 0;  // largest decoded byte count of one packet
  uint32_t Desc = 0;        // sample rate in bits 0-15 plus the kTrack* bits
  uint32_t Identifier = 0;
};

struct MovieSpec {
  char Revision = 'i';      // any letter may be written; f to i are the readable ones
  uint32_t Width = 16, Height = 16;
  uint32_t RateNum = 30, RateDen = 1;
  uint32_t VideoFlags = 0;  // VELD_HEADER_* bits
  std::vector<WriterTrack> Tracks;

  // Forced header values (left empty, the writer computes them).
  std::optional<uint32_t> SizeField, FrameCount, MaxFrameBytes, IndexCount;
  // Forced index entries, replacing the computed ones (entry i at position i).
  std::vector<std::pair<uint32_t, uint32_t>> IndexPatches;
};

struct WriterFrame {
  std::vector<std::vector<uint8_t>> Packets;  // one per track, in table order (missing = empty)
  std::vector<uint8_t> Video;                 // the video data, written as it is and padded
                                              // with zeros to make the frame a multiple of 4
  bool Key = true;
};

class MovieWriter {
 public:
  explicit MovieWriter(MovieSpec spec) : spec_(std::move(spec)) {}

  void AddFrame(WriterFrame frame) { frames_.push_back(std::move(frame)); }
  void AddFrame(std::vector<uint8_t> video, bool key = true, std::vector<std::vector<uint8_t>> packets = {}) {
    frames_.push_back(WriterFrame{std::move(packets), std::move(video), key});
  }
  size_t FrameCount() const { return frames_.size(); }
  MovieSpec& Spec() { return spec_; }

  // The whole movie.
  std::vector<uint8_t> Build() const;
  // Writes the movie to a file, after `prefix` bytes of other data (a movie appended to
  // another file). False on an I/O error.
  bool WriteFile(const std::string& path, const std::vector<uint8_t>& prefix = {}) const;

  // Byte layout of the tables, for tests: position of frame 1.
  uint32_t FirstFramePosition() const;

 private:
  void Index(std::vector<uint32_t>* index, uint32_t* max_frame) const;
  std::vector<uint8_t> Header(uint32_t size_field, uint32_t max_frame) const;

  MovieSpec spec_;
  std::vector<WriterFrame> frames_;
};

// A sound packet: the decoded byte count it yields followed by the compressed bits.
std::vector<uint8_t> SoundPacket(uint32_t decoded_bytes, const std::vector<uint8_t>& bits);

// Video data of one frame from its sections: the alpha section (written with its length
// word when `with_alpha`), the luma section (with its length word for revision 'i') and
// the chroma data.
std::vector<uint8_t> VideoData(char revision, bool with_alpha, const std::vector<uint8_t>& alpha,
                               const std::vector<uint8_t>& luma, const std::vector<uint8_t>& chroma);

}  // namespace veld
