// Shared by the graphics output tests: test frames, an OGFile session that records the
// library's messages, and reading outputs back through our inputs.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "include/tovutil.h"

namespace ogtest {

using Bytes = std::vector<uint8_t>;

// Frame k of a w x h clip as 32-bit pixels (blue, green, red, 0), rows `pitch` pixels apart.
inline Bytes Frame32(int w, int h, int pitch, int k) {
  Bytes b(size_t(pitch) * h * 4, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[(size_t(y) * pitch + x) * 4];
      p[0] = uint8_t(x * 3 + k * 13);  // smooth ramps below 64 x 48, which JPEG keeps well
      p[1] = uint8_t(y * 4 + k);
      p[2] = uint8_t((x + y) * 2 + k * 3);
      p[3] = 0x5A;  // ignored by every output
    }
  return b;
}

// Frame k as 8-bit indexes, and palette k (smooth ramps, so that JPEG keeps them well).
inline Bytes Frame8(int w, int h, int pitch, int k) {
  Bytes b(size_t(pitch) * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[size_t(y) * pitch + x] = uint8_t((x + 3 * y + k) % 251);
  return b;
}
inline Bytes Palette(int k) {
  Bytes p(768);
  for (int i = 0; i < 256; ++i) {
    p[size_t(i) * 3] = uint8_t(i + k * 40);
    p[size_t(i) * 3 + 1] = uint8_t(255 - i);
    p[size_t(i) * 3 + 2] = uint8_t(64 + i / 2);
  }
  return p;
}

// The R, G, B rows a frame stands for.
inline Bytes Rgb32(const Bytes& f, int w, int h, int pitch) {
  Bytes out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &f[(size_t(y) * pitch + x) * 4];
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
  return out;
}
inline Bytes Rgb8(const Bytes& f, const Bytes& pal, int w, int h, int pitch) {
  Bytes out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = &pal[size_t(f[size_t(y) * pitch + x]) * 3];
      out.insert(out.end(), c, c + 3);
    }
  return out;
}

inline double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

// Messages the library sent, "KIND:TEXT" each.
std::vector<std::string>& Messages();
int32_t Record(const char* text, int32_t kind);

// Every frame of a graphics input as R, G, B rows, through GFileOpen/GFileGet; empty when it
// cannot be opened.
std::vector<Bytes> ReadFrames(const std::string& name, int* width = nullptr, int* height = nullptr);
// All the sound of an input through SFileOpen/SFileGet, in its own format.
Bytes ReadSound(const std::string& name, int32_t* rate = nullptr, int32_t* bits = nullptr, int32_t* channels = nullptr);

}  // namespace ogtest
