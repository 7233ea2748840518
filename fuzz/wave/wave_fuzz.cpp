// The WAV reader on arbitrary files: it either refuses them or delivers whole sample frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veld::output::WaveSound sound;
  std::string error;
  if (veld::output::ParseWave(data, size, sound, &error) &&
      (sound.channels < 1 || sound.channels > 2 || sound.samples.size() % sound.channels != 0))
    __builtin_trap();
  return 0;
}
