#include "veld/enc/encoder_video.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veld::enc {

namespace {

// Block rows per band: bands are decided in parallel. The size is fixed so that the
// movie does not depend on the number of threads.
constexpr int32_t kBandRows = 6;

void PadPlane(const uint8_t* in, int32_t pitch, int32_t w, int32_t h, std::vector<uint8_t>& out, int32_t pw,
              int32_t ph) {
  out.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
  for (int32_t y = 0; y < ph; ++y) {
    const uint8_t* s = in + static_cast<intptr_t>(std::min(y, h - 1)) * pitch;
    uint8_t* d = out.data() + static_cast<size_t>(y) * static_cast<size_t>(pw);
    std::memcpy(d, s, static_cast<size_t>(w));
    if (pw > w) std::memset(d + w, s[w - 1], static_cast<size_t>(pw - w));
  }
}

}  // namespace

int EncQuantiserForQuality(int quality) {
  quality = std::clamp(quality, 0, 100);
  return static_cast<int>(std::lround((100 - quality) * 15 / 100.0));
}

EncVideoEncoder::EncVideoEncoder(EncMovie& movie, int32_t width, int32_t height, const EncVideoSettings& settings)
    : movie_(movie),
      width_(width),
      height_(height),
      settings_(settings),
      workers_(std::make_unique<EncWorkers>(settings.threads)) {
  SetRateStep(EncQuantiserForQuality(settings.quality));
}

void EncVideoEncoder::SetRateStep(int step) {
  step_ = std::clamp(step, 0, kEncMaxRateStep);
  q_ = std::min(step_, 15);
  const double s = EncQuantiserStep(q_);
  lambda_ = 0.15 * s * s * std::pow(1.5, std::max(0, step_ - 15));
}

// The rate step for the next frame under a bit rate: the frame's share of the target,
// corrected so that a one-second buffer drained at the target rate stays about a tenth
// full, then the finest step whose predicted bits fit. Key frames may also spend part of
// the free buffer. Predictions scale the bits of the last frame of the same kind by a
// constant factor per step.
int EncVideoEncoder::PickRateStep(bool key, double sound_bits) const {
  constexpr double kStepRatio = 1.35;  // bits shrink about this much per step
  const double cap = settings_.bitrate;
  const double per_frame = cap / std::max(settings_.fps, 1e-3);
  double target = per_frame - sound_bits - (buffer_bits_ - 0.1 * cap) / 8;
  if (key) target = std::max(target, 0.0) + std::max(0.0, 0.6 * cap - buffer_bits_) / 2;
  target = std::max(target, 0.1 * per_frame);
  const RateModel& m = key ? key_model_ : inter_model_;
  if (!m.valid) {
    // The first frame: a step from the bits a pixel the target allows, as detailed
    // pictures need them.
    const double bpp = target / std::max(1.0, static_cast<double>(width_) * height_);
    return std::clamp(static_cast<int>(std::lround(4 + std::log(2.0 / bpp) / std::log(kStepRatio))), 0, 15);
  }
  const int lo = key ? 0 : std::max(0, m.step - 2), hi = key ? kEncMaxRateStep : std::min(kEncMaxRateStep, m.step + 3);
  for (int s = lo; s < hi; ++s)
    if (m.bits * std::pow(kStepRatio, m.step - s) <= target) return s;
  return hi;
}

// Decides the planes of jobs[planes[i]] in bands over the workers; returns the count of
// blocks coded without the reference.
uint32_t EncVideoEncoder::DecidePlanes(const EncPlaneJob* jobs, const int* planes, int count) {
  struct Band {
    int plane;
    int32_t row0, row1;
  };
  std::vector<Band> bands;
  for (int i = 0; i < count; ++i) {
    const int p = planes[i];
    for (int32_t r = 0; r < jobs[p].h / 8; r += kBandRows) bands.push_back({p, r, r + kBandRows});
  }
  std::vector<uint32_t> fresh(bands.size());
  workers_->Run(static_cast<int>(bands.size()), [&](int i) {
    const Band& b = bands[static_cast<size_t>(i)];
    fresh[static_cast<size_t>(i)] = EncDecideRows(jobs[b.plane], b.row0, b.row1, blocks_[b.plane].data());
  });
  uint32_t total = 0;
  for (uint32_t f : fresh) total += f;
  return total;
}

bool EncVideoEncoder::Encode(const EncPicture& pic, std::vector<std::vector<uint8_t>> packets, EncFrameStats* stats) {
  const VeldPlaneSet& m = movie_.Model();
  const int32_t pw[3] = {m.LumaWidth, m.ChromaWidth, m.ChromaWidth};
  const int32_t ph[3] = {m.LumaHeight, m.ChromaHeight, m.ChromaHeight};
  const int32_t vw[3] = {width_, (width_ + 1) / 2, (width_ + 1) / 2};
  const int32_t vh[3] = {height_, (height_ + 1) / 2, (height_ + 1) / 2};
  const uint8_t* in[3] = {pic.y, pic.cb, pic.cr};
  const int32_t pitch[3] = {pic.y_pitch, pic.c_pitch, pic.c_pitch};
  // Plane slots: luma, Cb in slot 3, Cr in slot 2.
  const int slot[3] = {VELD_PLANE_LUMA, VELD_PLANE_SLOT3, VELD_PLANE_SLOT2};
  const int planes = (movie_.MovieFlags() & VELD_OPEN_LUMA_ONLY) ? 1 : 3;  // grayscale movies: luma only
  for (int p = 0; p < planes; ++p) {
    PadPlane(in[p], pitch[p], vw[p], vh[p], src_[p], pw[p], ph[p]);
    blocks_[p].resize(static_cast<size_t>(pw[p] / 8) * static_cast<size_t>(ph[p] / 8));
  }
  // The alpha plane, when the decoder keeps one: same size as luma.
  const bool alpha = m.Sets[0][VELD_PLANE_ALPHA].Present && m.Sets[0][VELD_PLANE_ALPHA].Data;
  const uint8_t* alpha_in = pic.a;
  int32_t alpha_pitch = pic.a_pitch;
  if (alpha) {
    if (!alpha_in) {
      opaque_.assign(static_cast<size_t>(width_), 255);
      alpha_in = opaque_.data();
      alpha_pitch = 0;
    }
    PadPlane(alpha_in, alpha_pitch, width_, height_, src_[3], pw[0], ph[0]);
    blocks_[3].resize(blocks_[0].size());
  }
  bool key = frame_ == 0 || since_key_ + 1 >= static_cast<uint32_t>(std::max(1, settings_.keyint)) || m.SetCount < 2;
  uint64_t sound_bytes = 0;
  for (const auto& packet : packets) sound_bytes += packet.size();
  if (settings_.bitrate) SetRateStep(PickRateStep(key, static_cast<double>(sound_bytes) * 8));
  const VeldPlane* ref_set = m.Sets[m.SetCount == 2 ? m.Current : 0];
  const int slots[4] = {slot[0], slot[1], slot[2], VELD_PLANE_ALPHA};
  EncPlaneJob jobs[4];
  for (int p = 0; p < 4; ++p) {
    if (p == 3 ? !alpha : p >= planes) continue;
    const int32_t w = p == 3 ? pw[0] : pw[p], h = p == 3 ? ph[0] : ph[p];
    EncPlaneJob& j = jobs[p];
    j.src = src_[p].data();
    j.src_pitch = w;
    j.ref = ref_set[slots[p]].Data;
    j.ref_pitch = ref_set[slots[p]].Pitch;
    j.w = w;
    j.h = h;
    j.q = q_;
    j.lambda = lambda_;
    j.scaled = settings_.scaled_blocks;
    j.block_quantiser = settings_.block_quantiser;
  }
  // A key frame uses no reference.
  auto drop_references = [&] {
    for (EncPlaneJob& j : jobs) j.ref = nullptr;
  };
  if (key) drop_references();
  // Luma first: where most of it would be coded afresh, the frame becomes a key frame.
  const int luma_only[1] = {0};
  const uint32_t fresh = DecidePlanes(jobs, luma_only, 1);
  if (!key && settings_.scene_cuts && fresh * 10 > static_cast<uint32_t>(blocks_[0].size()) * 6) {
    key = true;
    drop_references();
    if (settings_.bitrate) {
      SetRateStep(PickRateStep(true, static_cast<double>(sound_bytes) * 8));
      for (EncPlaneJob& j : jobs) {
        j.q = q_;
        j.lambda = lambda_;
      }
    }
    DecidePlanes(jobs, luma_only, 1);
  }
  int rest[3], rest_count = 0;
  for (int p = 1; p < planes; ++p) rest[rest_count++] = p;
  if (alpha) rest[rest_count++] = 3;
  DecidePlanes(jobs, rest, rest_count);
  EncFrame f;
  f.luma = blocks_[0].data();
  f.slot3 = planes == 3 ? blocks_[1].data() : nullptr;
  f.slot2 = planes == 3 ? blocks_[2].data() : nullptr;
  f.alpha = alpha ? blocks_[3].data() : nullptr;
  if (!movie_.AddFrame(f, key, nullptr, std::move(packets))) return false;
  ++frame_;
  since_key_ = key ? 0 : since_key_ + 1;
  if (settings_.bitrate) {
    const double bits = static_cast<double>(movie_.LastVideoBytes() + sound_bytes) * 8.0;
    buffer_bits_ = std::max(0.0, buffer_bits_ + bits - settings_.bitrate / std::max(settings_.fps, 1e-3));
    RateModel& model = key ? key_model_ : inter_model_;
    model = {static_cast<double>(movie_.LastVideoBytes()) * 8.0, step_, true};
    // Until an inter frame has been coded, assume one costs a quarter of a key frame.
    if (key && !inter_model_.valid) inter_model_ = {model.bits / 4, step_, true};
  }
  if (stats) {
    *stats = EncFrameStats{};
    stats->key = key;
    const VeldPlane* set = m.Sets[m.SetCount == 2 ? m.Current : 0];
    for (int p = 0; p < planes; ++p) {
      const VeldPlane& d = set[slot[p]];
      for (int32_t y = 0; y < vh[p]; ++y)
        for (int32_t x = 0; x < vw[p]; ++x) {
          int e = d.Data[y * d.Pitch + x] - in[p][y * pitch[p] + x];
          stats->sse[p] += static_cast<uint64_t>(e * e);
        }
      stats->samples[p] = static_cast<uint64_t>(vw[p]) * static_cast<uint64_t>(vh[p]);
      for (const EncBlock& b : blocks_[p]) ++stats->block_types[b.type < 12 ? b.type : 0];
    }
    if (alpha) {
      const VeldPlane& d = set[VELD_PLANE_ALPHA];
      for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
          int e = d.Data[y * d.Pitch + x] - alpha_in[y * alpha_pitch + x];
          stats->sse[3] += static_cast<uint64_t>(e * e);
        }
      stats->samples[3] = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
      for (const EncBlock& b : blocks_[3]) ++stats->block_types[b.type < 12 ? b.type : 0];
    }
  }
  return true;
}

}  // namespace veld::enc
