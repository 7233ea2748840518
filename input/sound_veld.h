// The Veld reader of the sound input.
#pragma once
#include <memory>
#include <string>

#include "input/sound_internal.h"

namespace input {

enum class VeldOpenResult { kOpened, kNotVeld, kNoSound };

// Opens track `track` of the movie `name` (or, with fd >= 0, of the movie at the handle's
// position) for extraction; the frame duration is in hundredths of a millisecond.
VeldOpenResult OpenVeldSound(const std::string& name, uint32_t track, int fd, SoundFormat* format,
                             int32_t* frame_duration, std::unique_ptr<SoundReader>* reader);

}  // namespace input
