// Whole movies from block decisions: each frame's payload is written by the payload
// writer and placed into a Veld file by the container's movie writer. The encoder keeps
// the decoder's planes as they will be after each frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "veld/enc/payload_writer.h"
#include "veld/format/movie_writer.h"

namespace veld::enc {

// How the encoder models the decoder, beyond what the movie's header says.
struct EncOptions {
  bool all_keyframes = false;  // every frame a key frame: the decoder keeps one plane set
  bool decode_alpha = true;    // the model follows a decoder that decodes alpha
  uint32_t seed = 0;           // writer choices (0: cheapest)
};

class EncMovie {
 public:
  // A movie of the revision (f, g, h or i), size, rate, header video flags (grayscale,
  // alpha, display option) and tracks of `movie`.
  explicit EncMovie(const veld::MovieSpec& movie, const EncOptions& options = {});
  ~EncMovie();
  EncMovie(const EncMovie&) = delete;
  EncMovie& operator=(const EncMovie&) = delete;

  bool ok() const { return ok_; }
  // Adds one frame; false when its decisions cannot be coded or a non-key frame is added
  // to an all-key-frame movie. `count` receives the count the decoder will return.
  // `packets` are the frame's sound packets, one per track of the writer's spec.
  bool AddFrame(const EncFrame& frame, bool key, uint32_t* count = nullptr,
                std::vector<std::vector<uint8_t>> packets = {});

  // The decoder's planes after the last frame, and the movie flags the decoder uses.
  const VeldPlaneSet& Model() const { return model_; }
  // Bytes of the last frame's video payload.
  size_t LastVideoBytes() const { return last_video_bytes_; }
  uint32_t MovieFlags() const { return movie_flags_; }
  int32_t BlockColumns() const { return block_columns_; }

  veld::MovieWriter& Writer() { return writer_; }
  std::vector<uint8_t> Build() const { return writer_.Build(); }
  bool WriteFile(const std::string& path) const { return writer_.WriteFile(path); }

 private:
  EncOptions options_;
  veld::MovieWriter writer_;
  VeldPlaneSet model_{};
  std::vector<uint8_t> map_;
  uint32_t sizes_[VELD_STREAM_COUNT] = {};
  uint32_t video_flags_ = 0;  // the header's video flags
  uint32_t movie_flags_ = 0;
  int32_t block_columns_ = 0;
  uint32_t frames_ = 0;
  size_t last_video_bytes_ = 0;
  bool ok_ = false;
};

}  // namespace veld::enc
