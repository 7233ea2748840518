// Reading and writing RIFF WAVE files of PCM sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace veld::output {

struct WaveSound {
  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  std::vector<int16_t> samples;  // interleaved 16-bit samples
  bool truncated = false;        // the file ends inside its data chunk: samples holds what is there
};

// Reads 8- or 16-bit PCM (8-bit is widened to 16 bits). On failure returns false with a
// message in *error.
bool ReadWaveFile(const std::string& path, WaveSound& sound, std::string* error);
bool ParseWave(const uint8_t* data, size_t size, WaveSound& sound, std::string* error);

// Writes 16-bit PCM.
bool WriteWaveFile(const std::string& path, const WaveSound& sound, std::string* error);

}  // namespace veld::output
