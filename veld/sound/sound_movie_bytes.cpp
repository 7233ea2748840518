// A movie's whole sound length, for the drivers' start thresholds.
#include "veld/sound/sound_drivers.h"
#if __has_include("veld/format/veld_movie.h")
#include "veld/format/veld_movie.h"
#define VELD_SOUND_WITH_MOVIES 1
#endif

namespace veld::sound {

uint32_t MovieSoundBytes(const VeldMovie* movie, uint32_t bytes_per_second) {
#ifdef VELD_SOUND_WITH_MOVIES
  if (movie && movie->RateNum) {
    const uint64_t bytes =
        uint64_t(bytes_per_second) * movie->FrameCount * movie->RateDen / movie->RateNum;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
  }
#else
  (void)movie;
#endif
  return bytes_per_second;
}

}  // namespace veld::sound
