// A movie's whole sound length, for the drivers' start thresholds.
#include "veld/sound/sound_drivers.h"
#include "veld/format/veld_movie.h"

namespace veld::sound {

uint32_t MovieSoundBytes(const VeldMovie* movie, uint32_t bytes_per_second) {
  if (movie && movie->RateNum) {
    const uint64_t bytes =
        uint64_t(bytes_per_second) * movie->FrameCount * movie->RateDen / movie->RateNum;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
  }
  return bytes_per_second;
}

}  // namespace veld::sound
