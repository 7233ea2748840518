#include "veld/enc/movie_encoder.h"

#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"

namespace veld::enc {

namespace {

veld::MovieSpec ContainerSpec(const EncMovieSpec& s) {
  veld::MovieSpec m;
  m.Revision = s.revision;
  m.Width = static_cast<uint32_t>(s.width);
  m.Height = static_cast<uint32_t>(s.height);
  m.RateNum = s.rateNum;
  m.RateDen = s.rateDen;
  m.VideoFlags = s.video_flags;
  return m;
}

}  // namespace

EncMovie::EncMovie(const EncMovieSpec& spec) : spec_(spec), writer_(ContainerSpec(spec)) {
  const bool alpha = (spec.video_flags & VELD_HEADER_ALPHA) && spec.decode_alpha;
  movieFlags_ = 0;
  veld::RevisionFlags(spec.revision, &movieFlags_);
  if (spec.video_flags & VELD_HEADER_GRAYSCALE) movieFlags_ |= VELD_OPEN_LUMA_ONLY;
  if (alpha) movieFlags_ |= VELD_OPEN_WITH_ALPHA;
  ok_ = veld::video::PlaneSetAlloc(&model_, spec.width, spec.height, spec.all_keyframes ? 1 : 2, alpha);
  blockColumns_ = (spec.width + 15) / 16;
  map_.assign(static_cast<size_t>(blockColumns_) * static_cast<size_t>((model_.LumaHeight + 15) / 16), 0);
  veld::video::StreamBufferSizes(spec.width, sizes_);
}

EncMovie::~EncMovie() { veld::video::PlaneSetFree(&model_); }

bool EncMovie::AddFrame(const EncFrame& frame, bool key, uint32_t* count,
                        std::vector<std::vector<uint8_t>> packets) {
  if (!ok_ || (spec_.all_keyframes && !key)) return false;
  std::vector<uint8_t> video;
  EncPlaneOptions opt;
  opt.seed = spec_.seed ? spec_.seed + frames_ * 977u : 0u;
  uint32_t c = 0;
  if (!EncWriteVideoPayload(video, &model_, map_.data(), blockColumns_, frame, sizes_, movieFlags_, spec_.video_flags,
                            opt, &c))
    return false;
  lastVideoBytes_ = video.size();
  writer_.AddFrame(std::move(video), key, std::move(packets));
  ++frames_;
  if (count) *count = c;
  return true;
}

}  // namespace veld::enc
