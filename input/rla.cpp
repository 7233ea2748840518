/*
 * Checks an RLA header, works out from its channel letters how wide the delivered frame is, and
 * decodes the scan lines into 32-bit pixels. Parsing fills an RlaInfo that decoding relies on for
 * size, panels, matte count, channel mask and line offsets, so it has to come first and describe
 * the same file. Each line is a series of run-length coded byte planes: three for colour, then the
 * mattes, then the render channels in mask order. Planes that are not shown still have to be
 * decoded, since only that finds the start of the next one.
 */
#include "input/rla.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "input/image/picture.h"

namespace input {
namespace {

constexpr char kChannelLetters[] = "ZEOUNRCBIGTVWM";
// Same order as the letters above; the index is also the bit number in the channel mask.
constexpr uint32_t kChannelBytes[14] = {4, 1, 2, 8, 4, 4, 1, 3, 2, 3, 3, 8, 3, 2};
// Bounds the memory a header can ask for: at four panels a frame is at most 16384 x 4096 pixels,
// or 256 MiB.
constexpr int32_t kMaxSide = 4096;

int16_t Be16s(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

}  // namespace

uint32_t RlaChannelBytes(int channel) { return channel >= 0 && channel < 14 ? kChannelBytes[channel] : 0; }

uint32_t RlaChannelMask(const char* program, size_t length) {
  const void* open = std::memchr(program, '(', length);
  if (!open) return 0;
  uint32_t mask = 0;
  // Characters that are not channel letters are passed over, ')' included, and a repeated letter
  // sets the same bit again. "(ZU)" gives 1 | 8 = 9.
  for (const char* p = static_cast<const char*>(open) + 1; p < program + length && *p; ++p)
    for (int i = 0; i < 14; ++i)
      if (*p == kChannelLetters[i]) mask |= 1u << i;
  return mask;
}

bool ParseRla(const uint8_t* d, size_t n, RlaInfo* info) {
  if (n < kRlaHeaderBytes) return false;
  const int32_t active_left = Be16s(d + 8), active_right = Be16s(d + 10);
  const int32_t active_bottom = Be16s(d + 12), active_top = Be16s(d + 14);
  const int32_t channels = Be16s(d + 20), mattes = Be16s(d + 22), revision = Be16s(d + 26);
  const int32_t channel_bits = Be16s(d + 658), matte_bits = Be16s(d + 662);
  // Both edges belong to the window and may come in either order: 0 and 639 give 640.
  const int32_t w = (active_right > active_left ? active_right - active_left : active_left - active_right) + 1;
  const int32_t h = (active_bottom > active_top ? active_bottom - active_top : active_top - active_bottom) + 1;
  if (w > kMaxSide || h > kMaxSide || channels != 3 || channel_bits != 8 || matte_bits != 8) return false;
  if (revision != -2 && revision != -3) return false;
  if (n < kRlaHeaderBytes + size_t(h) * 4) return false;
  info->width = w;
  info->height = h;
  info->matte_count = mattes;
  info->channel_mask = RlaChannelMask(reinterpret_cast<const char*>(d + 400), 64);
  info->extra_bytes = 0;
  for (int i = 0; i < 14; ++i)
    if (info->channel_mask & (1u << i)) info->extra_bytes += kChannelBytes[i];
  // Panel 0 is the picture. Z takes one more panel, U two and N three; Z and N can share panel 1
  // because they use different bytes of its pixels.
  const uint32_t m = info->channel_mask;
  if ((m & kRlaN) || ((m & kRlaZ) && (m & kRlaU)))
    info->panels = 4;
  else if (m & kRlaU)
    info->panels = 3;
  else if (m & kRlaZ)
    info->panels = 2;
  else
    info->panels = 1;
  info->offsets.resize(size_t(h));
  for (int32_t i = 0; i < h; ++i) info->offsets[size_t(i)] = picture_detail::Be32(d + kRlaHeaderBytes + size_t(i) * 4);
  // The table starts with the bottom line when the active window's bottom lies below its top.
  if (active_bottom < active_top) std::reverse(info->offsets.begin(), info->offsets.end());
  return true;
}

bool ReadRlaFile(const std::string& path, RlaInfo* info) {
  // The height is not known yet, so this reads enough for the largest table, 740 + 4096 * 4 =
  // 17124 bytes; ParseRla checks that what came back suffices.
  std::vector<uint8_t> head = ReadFileStart(path, kRlaHeaderBytes + size_t(kMaxSide) * 4);
  return ParseRla(head.data(), head.size(), info);
}

namespace {

// One run-length coded byte plane at `*pos`: fills `plane` (width bytes) and moves `*pos` past
// the plane's byte count. False when the plane's header lies outside the data.
bool DecodePlane(const uint8_t* d, size_t n, size_t* pos, std::vector<uint8_t>* plane) {
  // Pixels the data does not reach stay 0 instead of keeping the previous plane's values.
  std::fill(plane->begin(), plane->end(), 0);
  if (*pos + 2 > n) return false;
  const size_t count = picture_detail::Be16(d + *pos);
  size_t p = *pos + 2;
  // Decoding stops at the end of the data, but the position moves by the full stored count, so a
  // damaged plane does not shift the ones after it.
  const size_t end = std::min(n, p + count);
  *pos = p + count;
  size_t x = 0;
  const size_t w = plane->size();
  while (x < w && p < end) {
    // A negative count copies that many literal bytes; otherwise the next byte is repeated count +
    // 1 times. 02 50 gives three bytes of 50, and FE copies the two bytes that follow.
    const int8_t b = static_cast<int8_t>(d[p++]);
    if (b < 0) {
      for (int i = 0; i < -int(b) && x < w && p < end; ++i) (*plane)[x++] = d[p++];
    } else {
      if (p >= end) break;
      const uint8_t v = d[p++];
      for (int i = 0; i <= b && x < w; ++i) (*plane)[x++] = v;
    }
  }
  return true;
}

float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// `full` may lie below `zero`: with 0 and -1000, a value of -500 gives 0.5 and so 128. NaN is
// caught first because it would pass both range checks.
uint8_t Ramp(float v, float zero, float full) {
  if (std::isnan(v)) return 0;
  const float t = (v - zero) / (full - zero);
  if (t <= 0) return 0;
  if (t >= 1) return 255;
  return uint8_t(std::lround(t * 255.0f));
}

}  // namespace

bool DecodeRlaFrame(const uint8_t* d, size_t n, const RlaInfo& info, std::vector<uint32_t>* out) {
  const size_t w = size_t(info.width), panels = size_t(info.panels), row = w * panels;
  out->assign(row * size_t(info.height), 0);
  std::vector<uint8_t> plane(w);
  std::vector<std::vector<uint8_t>> planes(8, std::vector<uint8_t>(w));
  bool whole = true;
  for (size_t y = 0; y < info.offsets.size() && y < size_t(info.height); ++y) {
    uint32_t* line = out->data() + y * row;
    size_t pos = info.offsets[y];
    // The line stays all zero and the remaining lines are still decoded.
    if (pos >= n) {
      whole = false;
      continue;
    }
    auto put = [&](size_t panel, int byte, const std::vector<uint8_t>& src) {
      if (panel >= panels) return;
      for (size_t x = 0; x < w; ++x) {
        uint32_t& px = line[panel * w + x];
        px = (px & ~(0xFFu << (8 * byte))) | (uint32_t(src[x]) << (8 * byte));
      }
    };
    for (int c = 0; c < 3; ++c) {
      DecodePlane(d, n, &pos, &plane);
      put(0, c, plane);
    }
    for (int32_t m = 0; m < info.matte_count; ++m) {
      DecodePlane(d, n, &pos, &plane);
      // Only the first matte is kept, in the top byte of panel 0.
      if (m == 0) put(0, 3, plane);
    }
    const bool has_z = info.channel_mask & kRlaZ;
    for (int ch = 0; ch < 14; ++ch) {
      if (!(info.channel_mask & (1u << ch))) continue;
      const uint32_t bytes = kChannelBytes[ch];
      // Z, U and N are the channels that are shown. Their planes hold the bytes of big-endian
      // 32-bit words, most significant plane first; U has two such words, hence the eight buffers.
      if (ch == 0 || ch == 3 || ch == 4) {
        for (uint32_t b = 0; b < bytes; ++b) DecodePlane(d, n, &pos, &planes[b]);
        auto word = [&](size_t x, uint32_t first) {
          return (uint32_t(planes[first][x]) << 24) | (uint32_t(planes[first + 1][x]) << 16) |
                 (uint32_t(planes[first + 2][x]) << 8) | planes[first + 3][x];
        };
        for (size_t x = 0; x < w; ++x) {
          if (ch == 0) {
            // Depth: 0 near (0) to -1000 far (255).
            plane[x] = Ramp(FloatOf(word(x, 0)), 0.0f, -1000.0f);
          }
        }
        if (ch == 0) {
          put(1, 3, plane);
        } else if (ch == 3) {
          // U follows the depth panel when there is one. Its second word goes to the first of its
          // two panels, and its first word to the other.
          const size_t second_panel = has_z ? 2 : 1;
          for (size_t x = 0; x < w; ++x) plane[x] = Ramp(FloatOf(word(x, 4)), 0.0f, 1.0f);
          put(second_panel, 3, plane);
          for (size_t x = 0; x < w; ++x) plane[x] = Ramp(FloatOf(word(x, 0)), 0.0f, 1.0f);
          put(second_panel + 1, 3, plane);
        } else {
          for (int k = 0; k < 3; ++k) {
            // Takes the upper eight bits of each 10-bit field, at bits 20-29, 10-19 and 0-9, for
            // panels 1, 2 and 3. The three low bytes are set alike to give grey, leaving the top
            // byte to Z or U.
            const int shift = k == 0 ? 22 : k == 1 ? 12 : 2;
            for (size_t x = 0; x < w; ++x) plane[x] = uint8_t(word(x, 0) >> shift);
            for (int c = 0; c < 3; ++c) put(size_t(k) + 1, c, plane);
          }
        }
      } else {
        for (uint32_t b = 0; b < bytes; ++b) DecodePlane(d, n, &pos, &plane);
      }
    }
  }
  return whole;
}

}  // namespace input
