// Writing test sound as RIFF WAVE files.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// A RIFF WAVE file of PCM samples as given (8-bit unsigned or 16-bit little-endian).
inline void WriteWav(const std::string& path, uint32_t rate, uint32_t bits, uint32_t channels,
                     const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { out.put(char(v)); out.put(char(v >> 8)); };
  out.write("RIFF", 4);
  u32(uint32_t(36 + data.size()));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(channels * bits / 8);
  u16(bits);
  out.write("data", 4);
  u32(uint32_t(data.size()));
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

}  // namespace testsupport
