// Movies made with the Tumbler writer, decoded back through the decoder, and the small
// sound files the compressed sound writer reads.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/wave_files.h"
#include "tumbler/tumble_format.h"
#include "tumbler/tumble_movie.h"
#include "tumbler/tumble_writer.h"

namespace tumblertest {

using veld::tumbler::TumbleMovie;

// A picture whose 4x4 blocks cycle through the shapes each block kind and full-block mode
// codes: one colour, two colours, pixel pairs repeated over row pairs, row pairs, noise.
inline std::vector<uint8_t> MixedPicture(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(size_t(w) * h);
  for (uint32_t by = 0; by < h / 4; ++by)
    for (uint32_t bx = 0; bx < w / 4; ++bx) {
      const uint32_t shape = (bx + by * 3 + seed) % 5;
      uint8_t c[4];
      for (uint8_t& v : c) v = uint8_t(rng());
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          uint8_t v = 0;
          switch (shape) {
            case 0: v = c[0]; break;
            case 1: v = ((rng() >> 3) & 1) ? c[0] : c[1]; break;
            case 2: v = c[(x / 2) + 2 * (y / 2)]; break;
            case 3: v = uint8_t(c[y / 2] + x * 17); break;
            default: v = uint8_t(rng()); break;
          }
          p[size_t(by * 4 + y) * w + bx * 4 + x] = v;
        }
    }
  return p;
}

// The next picture of a sequence: most blocks kept, a few replaced.
inline std::vector<uint8_t> ChangeSome(std::vector<uint8_t> p, uint32_t w, uint32_t h, uint32_t seed) {
  const std::vector<uint8_t> other = MixedPicture(w, h, seed);
  std::mt19937 rng(seed * 7 + 1);
  for (uint32_t by = 0; by < h / 4; ++by)
    for (uint32_t bx = 0; bx < w / 4; ++bx)
      if (rng() % 3 == 0)
        for (uint32_t y = 0; y < 4; ++y)
          std::memcpy(&p[size_t(by * 4 + y) * w + bx * 4], &other[size_t(by * 4 + y) * w + bx * 4], 4);
  return p;
}

inline std::vector<uint8_t> RandomPalette(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(768);
  for (uint8_t& v : p) v = uint8_t(rng());
  return p;
}

// The palette the decoder gives for a palette the writer stored (six bits kept).
inline std::array<uint8_t, 768> Stored(const std::vector<uint8_t>& p) {
  std::array<uint8_t, 768> out{};
  for (size_t i = 0; i < 768; ++i) out[i] = veld::tumbler::WidenIntensity(p[i] >> 2);
  return out;
}

struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::array<uint8_t, 768>> palettes;
  std::vector<int32_t> new_palette;
  std::vector<uint32_t> frame_numbers;
};

// Decodes `steps` frames in the order callers use into one buffer of width x output height
// filled with `fill` first.
inline Decoded DecodeSteps(const std::string& path, uint32_t steps, uint8_t fill = 0) {
  Decoded d;
  TumbleMovie* m = veld::tumbler::TumbleOpen(path.c_str(), 0, 0);
  if (!m) return d;
  d.width = m->Width;
  d.height = m->Height;
  std::vector<uint8_t> buffer(size_t(m->Width) * m->Height, fill);
  veld::tumbler::TumbleSetDestination(m, 0, 0, int32_t(m->Width), int32_t(m->Height), buffer.data(), 0);
  for (uint32_t k = 0; k < steps; ++k) {
    if (k > 0) veld::tumbler::TumbleAdvanceFrame(m);
    veld::tumbler::TumbleDecodeFrame(m);
    d.frames.push_back(buffer);
    std::array<uint8_t, 768> pal;
    std::memcpy(pal.data(), m->Palette, 768);
    d.palettes.push_back(pal);
    d.new_palette.push_back(m->NewPalette);
    d.frame_numbers.push_back(m->CurrentFrame);
  }
  veld::tumbler::TumbleClose(m);
  return d;
}

inline bool Write(const std::string& path, const veld::tumbler::WriterOptions& o,
                  const std::vector<veld::tumbler::WriterFrame>& frames) {
  std::vector<veld::tumbler::WriterTrack> none;
  std::string error;
  return veld::tumbler::WriteTumblerMovie(path, o, frames, none, &error);
}

using testsupport::WriteWav;

// Sound with some of everything: a slow wave, steps and noise.
inline std::vector<uint8_t> TestSound(uint32_t frames, uint32_t bits, uint32_t channels, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t wave = int32_t(12000 * __builtin_sin(double(i) * (0.01 + 0.02 * c)));
      const int32_t noise = int32_t(rng() % 2001) - 1000;
      const int32_t v = wave + ((i / 500) % 2 ? 6000 : 0) + noise;
      if (bits == 16) {
        out.push_back(uint8_t(uint16_t(int16_t(v))));
        out.push_back(uint8_t(uint16_t(int16_t(v)) >> 8));
      } else {
        out.push_back(uint8_t(v / 256 + 128));
      }
    }
  return out;
}

}  // namespace tumblertest
