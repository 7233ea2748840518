/*
 * Turns block decisions into frame payloads and hands them, with the frame's sound packets, to the
 * container writer. The constructor sets up the plane model, block map and stream sizes that the
 * payload writer then works on. Since each call advances that model, frames must be added in
 * playing order.
 */
#include "veld/enc/movie_encoder.h"

#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

namespace veld::enc {

EncMovie::EncMovie(const veld::MovieSpec& movie, const EncOptions& options) : options_(options), writer_(movie) {
  const int32_t width = static_cast<int32_t>(movie.Width), height = static_cast<int32_t>(movie.Height);
  const bool alpha = (movie.VideoFlags & VELD_HEADER_ALPHA) && options.decode_alpha;
  video_flags_ = movie.VideoFlags;
  movie_flags_ = 0;
  veld::RevisionFlags(movie.Revision, &movie_flags_);
  if (movie.VideoFlags & VELD_HEADER_GRAYSCALE) movie_flags_ |= VELD_OPEN_LUMA_ONLY;
  if (alpha) movie_flags_ |= VELD_OPEN_WITH_ALPHA;
  // All-key-frame movies keep one plane set, so current and reference planes are the same memory.
  ok_ = veld::video::PlaneSetAlloc(&model_, width, height, options.all_keyframes ? 1 : 2, alpha);
  block_columns_ = (width + 15) / 16;
  map_.assign(static_cast<size_t>(block_columns_) * static_cast<size_t>((model_.LumaHeight + 15) / 16), 0);
  veld::video::StreamBufferSizes(width, sizes_);
}

EncMovie::~EncMovie() { veld::video::PlaneSetFree(&model_); }

bool EncMovie::AddFrame(const EncFrame& frame, bool key, uint32_t* count,
                        std::vector<std::vector<uint8_t>> packets) {
  if (!ok_ || (options_.all_keyframes && !key)) return false;
  std::vector<uint8_t> video;
  EncPlaneOptions opt;
  // Frames get seeds 977 apart, while a zero seed stays zero and keeps the fixed choices.
  opt.seed = options_.seed ? options_.seed + frames_ * 977u : 0u;
  uint32_t c = 0;
  if (!EncWriteVideoPayload(video, &model_, map_.data(), block_columns_, frame, sizes_, movie_flags_, video_flags_,
                            opt, &c))
    return false;
  last_video_bytes_ = video.size();
  writer_.AddFrame(std::move(video), key, std::move(packets));
  ++frames_;
  if (count) *count = c;
  return true;
}

}  // namespace veld::enc
