// The movie readers of the sound input: WebM / Matroska files (the "DirectShow" kind) and
// QuickTime / MP4 files.
#pragma once
#include <memory>
#include <string>

#include "include/tovutil.h"
#include "input/sound_internal.h"

namespace input {

// The first sound track of a WebM / Matroska file; false when there is none decoded here.
bool OpenWebmSound(const std::string& name, SoundFormat* format, std::unique_ptr<SoundReader>* reader);
// Sound track `track` (from 0) of a QuickTime file, and the frame duration of its video in
// hundredths of a millisecond (0 without video); false when not read.
bool OpenQuickTimeSound(const std::string& name, int32_t track, TOVMessageCallback message, SoundFormat* format,
                        int32_t* frame_duration, std::unique_ptr<SoundReader>* reader);
// Moves the start of a QuickTime reader past so many bytes (whole sample frames); a rewind
// goes back there.
void QuickTimeSoundStart(SoundReader* reader, uint64_t bytes);

}  // namespace input
