// The installed sound system as the rest of the library sees it.
#pragma once
#include <cstdint>

#include "veld/sound/sound_output.h"

namespace veld::sound {

// The installed system's track open, or null when none is installed.
VeldTrackOpenFn InstalledTrackOpen();
// Counts one more sound track opened outside a movie (tests): from then on another system
// cannot be installed. Tracks opened by movies are counted by the movie library.
void CountTrackOpened();
// Forgets the installed system, the count and the movie library's track open (tests only).
void ResetSoundOutputForTests();

}  // namespace veld::sound
