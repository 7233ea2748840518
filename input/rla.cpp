#include "input/rla.h"

#include <algorithm>
#include <cstring>

#include "input/image/picture.h"

namespace input {
namespace {

constexpr char kChannelLetters[] = "ZEOUNRCBIGTVWM";
constexpr uint32_t kChannelBytes[14] = {4, 1, 2, 8, 4, 4, 1, 3, 2, 3, 3, 8, 3, 2};
constexpr int32_t kMaxSide = 4096;

int16_t Be16s(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

}  // namespace

uint32_t RlaChannelBytes(int channel) { return channel >= 0 && channel < 14 ? kChannelBytes[channel] : 0; }

uint32_t RlaChannelMask(const char* program, size_t length) {
  const void* open = std::memchr(program, '(', length);
  if (!open) return 0;
  uint32_t mask = 0;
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
  std::vector<uint8_t> head = ReadFileStart(path, kRlaHeaderBytes + size_t(kMaxSide) * 4);
  return ParseRla(head.data(), head.size(), info);
}

}  // namespace input
