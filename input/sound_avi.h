// The AVI reader of the sound input: the PCM sound stream's chunks in file order.
#pragma once
#include <memory>
#include <string>

#include "input/sound_internal.h"

namespace input {

// Opens sound stream `track` of the AVI file; false when the file has no such PCM stream
// or is a sound-only file whose file rate differs from its sample rate. The frame duration
// is in hundredths of a millisecond.
bool OpenAviSound(const std::string& name, uint32_t track, SoundFormat* format,
                  int32_t* frame_duration, std::unique_ptr<SoundReader>* reader);
// Moves the start of a reader made by OpenAviSound past so many bytes (whole sample frames).
void AviSeekSound(SoundReader* reader, uint64_t bytes);

}  // namespace input
