// The size a movie is shown at, the stretch flags the blit surface must honour, and the
// decoder doubling that replaces a plain 2x stretch.
#pragma once
#include <cstdint>

namespace veldplay {

struct OutputRequest {
  int32_t movie_width, movie_height;  // the movie's output size as opened
  int32_t w_num, w_den, h_num, h_den; // /W and /H (0/1 = keep)
  int32_t screen_width, screen_height;
  int32_t display_option;             // the movie's display option (0 = none yet)
};

struct OutputSize {
  int32_t width, height;       // size to draw at
  uint32_t stretch_flags;      // surface stretch bits (upper byte)
  int32_t doubling;            // 0, or the display option (1, 3, 4) the decoder takes over
};

OutputSize ComputeOutputSize(const OutputRequest& r);

}  // namespace veldplay
