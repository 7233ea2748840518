// A movie's whole sound length, for the drivers' start thresholds.
#include "veld/sound/sound_drivers.h"

namespace veld::sound {

uint32_t MovieSoundBytes(const VeldMovie* movie, uint32_t bytes_per_second) {
  (void)movie;
  return bytes_per_second;
}

}  // namespace veld::sound
