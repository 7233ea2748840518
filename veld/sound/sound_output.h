// Sound output of the movie library: installing a sound system, switching the tracks'
// device output on and off, and moving decoded sound from the tracks' rings to the device.
#pragma once
#include <cstdint>

#include "veld/format/sound_track.h"

extern "C" {

// Prepares a sound system with its parameter; returns its track open, or null.
typedef VeldTrackOpenFn (*VeldSoundProvider)(void* parameter);

// Installs a sound system; non-zero when one is installed afterwards. Once a sound track has
// been opened, a provider other than the installed one is refused.
int32_t VeldInstallSoundOutput(VeldSoundProvider provider, void* parameter);

// Switches every playing track's device output on or off; returns whether any is on.
int32_t VeldEnableSound(VeldMovie* movie, int32_t on);

}
