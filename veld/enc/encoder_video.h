// The frame encoder: decides every plane's blocks against the decoder's previous picture
// (block_decide.h), in bands spread over worker threads, chooses key frames and follows a
// quality or a bit rate, then hands the decisions to the movie encoder, whose model is the
// decoder's picture.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "veld/enc/block_decide.h"
#include "veld/enc/enc_workers.h"
#include "veld/enc/movie_encoder.h"

namespace veld::enc {

struct EncVideoSettings {
  int quality = 75;        // 0 (smallest) to 100 (best)
  int keyint = 60;         // a key frame at least every keyint frames
  bool scene_cuts = true;   // key frames where most blocks would be coded afresh
  uint32_t bitrate = 0;    // target bits a second (0: constant quality); the quantiser then
                           // follows a one-second buffer
  double fps = 30;         // frame rate, for the bit rate
  int threads = 0;         // worker threads (0: one per processor); the output does not depend on it
  bool scaled_blocks = true;     // try 16x16 scaled blocks
  bool block_quantiser = true;   // transform blocks may take a quantiser next to the frame's
};

// One picture: luma width x height, chroma (width + 1) / 2 x (height + 1) / 2 (not read
// for grayscale movies), alpha width x height (read only for movies with alpha; null
// means opaque).
struct EncPicture {
  const uint8_t* y = nullptr;
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  int32_t y_pitch = 0, c_pitch = 0;
  const uint8_t* a = nullptr;
  int32_t a_pitch = 0;
};

struct EncFrameStats {
  bool key = false;
  uint64_t sse[4] = {};      // luma, Cb, Cr, alpha squared error over the visible area
  uint64_t samples[4] = {};
  uint32_t block_types[12] = {};  // blocks chosen by type, all planes
};

class EncVideoEncoder {
 public:
  EncVideoEncoder(EncMovie& movie, int32_t width, int32_t height, const EncVideoSettings& settings);

  // Encodes the next picture; packets are the frame's sound packets, one per track.
  bool Encode(const EncPicture& pic, std::vector<std::vector<uint8_t>> packets, EncFrameStats* stats);

  int Quantiser() const { return q_; }

 private:
  EncMovie& movie_;
  int32_t width_, height_;
  EncVideoSettings settings_;
  // Rate steps 0 to 15 are the quantiser indices; higher steps keep quantiser 15 and
  // raise the multiplier, trading more of the picture for fewer bits.
  void SetRateStep(int step);
  int PickRateStep(bool key, double sound_bits) const;
  struct RateModel {
    double bits = 0;  // video bits of the last frame of its kind
    int step = 0;     // at this rate step
    bool valid = false;
  };
  RateModel key_model_, inter_model_;
  uint32_t DecidePlanes(const EncPlaneJob* jobs, const int* planes, int count);

  std::unique_ptr<EncWorkers> workers_;
  int step_ = 4;
  int q_ = 4;
  double lambda_ = 1.0;
  double buffer_bits_ = 0;  // bits beyond the target so far, for the bit rate
  uint32_t frame_ = 0;
  uint32_t since_key_ = 0;
  std::vector<uint8_t> src_[4];  // the picture padded to the model's plane sizes
  std::vector<EncBlock> blocks_[4];
  std::vector<uint8_t> opaque_;  // alpha for pictures without one
};

// Quantiser index (0 to 15) for a quality from 0 to 100.
int EncQuantiserForQuality(int quality);

// The highest rate step of the bit-rate control.
constexpr int kEncMaxRateStep = 24;

}  // namespace veld::enc
