// The encoder's decisions: for each 8x8 block of each plane it picks skip, fill, two-colour
// pattern, run-fill, raw, intra DCT, motion copy, motion plus residue or inter DCT by the
// lowest cost (squared error plus a Lagrange multiplier times the estimated bits), then
// hands the decisions to the movie encoder, whose model is the decoder's picture.
#pragma once
#include <cstdint>
#include <vector>

#include "veld/enc/movie_encoder.h"

struct EncVideoSettings {
  int quality = 75;        // 0 (smallest) to 100 (best)
  int keyint = 60;         // a key frame at least every keyint frames
  bool sceneCuts = true;   // key frames where most blocks would be coded afresh
  uint32_t bitrate = 0;    // target bits a second (0: constant quality); the quantiser then
                           // follows a one-second buffer
  double fps = 30;         // frame rate, for the bit rate
};

// One picture: luma width x height, chroma (width + 1) / 2 x (height + 1) / 2 (not read
// for grayscale movies), alpha width x height (read only for movies with alpha; null
// means opaque).
struct EncPicture {
  const uint8_t* y = nullptr;
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  int32_t yPitch = 0, cPitch = 0;
  const uint8_t* a = nullptr;
  int32_t aPitch = 0;
};

struct EncFrameStats {
  bool key = false;
  uint64_t sse[4] = {};      // luma, Cb, Cr, alpha squared error over the visible area
  uint64_t samples[4] = {};
  uint32_t blockTypes[12] = {};  // blocks chosen by type, all planes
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
  void SetQuantiser(int q);

  int q_ = 4;
  double lambda_ = 1.0;
  double bufferBits_ = 0;  // bits beyond the target so far, for the bit rate
  uint32_t frame_ = 0;
  uint32_t sinceKey_ = 0;
  std::vector<uint8_t> src_[4];  // the picture padded to the model's plane sizes
  std::vector<EncBlock> blocks_[4];
  std::vector<uint8_t> opaque_;  // alpha for pictures without one
};

// Quantiser index (0 to 15) for a quality from 0 to 100.
int EncQuantiserForQuality(int quality);

// Decides one plane's blocks. src and ref are w x h planes (multiples of 8); ref is null
// for a key frame. Returns the count of blocks coded without the reference.
uint32_t EncDecidePlane(const uint8_t* src, int32_t srcPitch, const uint8_t* ref, int32_t refPitch, int32_t w,
                        int32_t h, int q, double lambda, EncBlock* out);
