// Fixtures shared by the movie library tests: a private temporary folder and small movies.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "veld/format/movie_writer.h"
#include "veld/format/veld_movie.h"

namespace veldtest {

// A fresh folder under $VELD_TEST_TMP (or /tmp), removed with the object.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("VELD_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string templ = (root / "veldXXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    path_ = ::mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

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
inline veld::MovieWriter SimpleMovie(uint32_t frames, uint32_t bytes, uint32_t rate = 30, bool allKey = true) {
  veld::MovieSpec spec;
  spec.RateNum = rate;
  veld::MovieWriter w(spec);
  for (uint32_t i = 0; i < frames; ++i) w.AddFrame(Payload(bytes, i), allKey || i == 0);
  return w;
}

}  // namespace veldtest
