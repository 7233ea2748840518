// A movie's whole sound length, for the drivers' start thresholds.
#include "veld/sound/sound_drivers.h"

namespace veld::sound {

uint32_t WholeSoundBytes(const SoundLength& length, uint32_t bytes_per_second) {
  if (length.rate_num) {
    const uint64_t bytes = uint64_t(bytes_per_second) * length.frame_count * length.rate_den / length.rate_num;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
  }
  return bytes_per_second;
}

}  // namespace veld::sound
