// The Tumbler reader of the sound input.
#pragma once
#include <memory>
#include <string>

#include "input/sound_internal.h"

namespace input {

enum class TumblerOpenResult { kOpened, kNotTumbler, kNoSound, kNoTrackSound };

// Opens track `track` (1-7; 0 the first track that holds sound; 8 or more track 7) of
// the movie `name` (or, with fd >= 0, of the movie at the descriptor's position); the
// frame duration is in hundredths of a millisecond. *chosen says whether the track was
// picked automatically.
TumblerOpenResult OpenTumblerSound(const std::string& name, int32_t track, int fd, SoundFormat* format,
                                   int32_t* frame_duration, bool* chosen, std::unique_ptr<SoundReader>* reader);

}  // namespace input
