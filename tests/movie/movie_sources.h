// Test clips for the movie readers: a small 4:2:0 source of moving patterns, written as
// YUV4MPEG2 for the Debian encoder tools, the pixels a lossless codec must give back, and
// sound made of two tones.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "input/movie/yuv.h"

namespace moviesrc {

constexpr int kWidth = 32, kHeight = 24, kFrames = 12;

inline uint8_t Y(int f, int x, int y) { return uint8_t((x * 7 + y * 3 + f * 9) % 220 + 16); }
inline uint8_t U(int f, int x, int y) { return uint8_t((x * 11 + f * 5) % 200 + 28); }
inline uint8_t V(int f, int x, int y) { return uint8_t((y * 13 + f * 7) % 200 + 28); }
inline uint32_t Expected(int f, int x, int y) { return input::YuvPixel(Y(f, x, y), U(f, x / 2, y / 2), V(f, x / 2, y / 2)); }

inline bool WriteY4m(const std::string& path) {
  std::ofstream o(path, std::ios::binary);
  o << "YUV4MPEG2 W" << kWidth << " H" << kHeight << " F30:1 Ip A1:1 C420jpeg\n";
  for (int f = 0; f < kFrames; ++f) {
    o << "FRAME\n";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) o.put(char(Y(f, x, y)));
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) o.put(char(U(f, x, y)));
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) o.put(char(V(f, x, y)));
  }
  return bool(o);
}

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Interleaved 16-bit stereo: 440 Hz on the left, 660 Hz on the right, at half scale.
inline std::vector<int16_t> Tones(int rate, int frames) {
  std::vector<int16_t> pcm;
  for (int i = 0; i < frames; ++i) {
    pcm.push_back(int16_t(std::lrint(16000 * std::sin(2 * M_PI * 440 * i / rate))));
    pcm.push_back(int16_t(std::lrint(16000 * std::sin(2 * M_PI * 660 * i / rate))));
  }
  return pcm;
}

// Signal to error in decibels over the frames both hold, `b` read from frame `offset` of `a`.
inline double Snr(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t offset = 0) {
  double s = 0, e = 0;
  for (size_t i = 0; i < b.size() && offset * 2 + i < a.size(); ++i) {
    const double x = a[offset * 2 + i], d = x - b[i];
    s += x * x;
    e += d * d;
  }
  return e == 0 ? 200 : 10 * std::log10(s / e);
}

}  // namespace moviesrc
