// Library-wide state of the movie library shared by its source files.
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"

namespace veld::format {

void SetError(const char* text);
void ClearError();

// Pending open settings. Each Take returns true and resets the setting when one is set.
bool TakePendingRate(uint32_t* numerator, uint32_t* denominator);
bool TakePendingReadBuffer(uint32_t* bytes);
bool TakePendingReadSpeed(uint32_t* bytes_per_second);
// The pending track list (count 0 to 8); ResetTrackList restores the one identifier 0.
uint32_t PendingTrackList(uint32_t* identifiers);
void ResetTrackList();

// Counts one more sound track opened in this process.
void CountTrackOpened();

// The movie's clients of the two service threads.
void InitReadClient(VeldMovie* movie);
void InitSoundClient(VeldMovie* movie);

// Frees everything a (possibly half-built) movie owns, and the movie itself.
void DestroyMovie(VeldMovie* movie);

}  // namespace veld::format
