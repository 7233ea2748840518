// Fixtures shared by the movie library tests: small movies in a private temporary folder.
#pragma once
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

#include "veld/format/movie_writer.h"
#include "veld/format/veld_movie.h"

namespace veldtest {

using testsupport::TempDir;

// Deterministic frame payload of n bytes, different for each frame.
inline std::vector<uint8_t> Payload(uint32_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

// A movie of `frames` frames of `bytes` video bytes each (all keyframes unless told).
inline veld::MovieWriter SimpleMovie(uint32_t frames, uint32_t bytes, uint32_t rate = 30, bool all_key = true) {
  veld::MovieSpec spec;
  spec.RateNum = rate;
  veld::MovieWriter w(spec);
  for (uint32_t i = 0; i < frames; ++i) w.AddFrame(Payload(bytes, i), all_key || i == 0);
  return w;
}

}  // namespace veldtest
