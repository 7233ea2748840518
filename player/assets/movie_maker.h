// Turns pictures drawn by code into a Veld movie, optionally with a sine-tone sound track:
// either coded by the video encoder (key frames now and then, moving and skipped blocks
// between them) or hand-made, every frame a key frame of raw or flat 8x8 blocks.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "player/assets/drawn_picture.h"

namespace veldplay {

struct MovieRecipe {
  int32_t width = 0, height = 0, frames = 1;
  uint32_t rate_num = 30, rate_den = 1;
  // The video encoder's quality, 0 to 100, with a key frame at least every `keyint` frames;
  // -1 makes hand-made key frames instead (see flat_limit).
  int32_t quality = 80;
  int32_t keyint = 30;
  // Hand-made frames: blocks whose samples spread more than this are stored exactly, the
  // rest as one colour per 8x8 block (-1: every block exact).
  int32_t flat_limit = -1;
  uint32_t tone_hz = 0;             // 0: no sound track
  uint32_t sample_rate = 22050;
  uint32_t video_flags = 0;         // header flags (VELD_HEADER_*), e.g. a display option
  std::function<Picture(int32_t index)> draw;
};

// The whole movie, or an empty vector when it cannot be made.
std::vector<uint8_t> MakeMovie(const MovieRecipe& recipe);

}  // namespace veldplay
