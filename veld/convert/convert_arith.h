// The two YCbCr to RGB arithmetics, per pixel.
#pragma once
#include <cstdint>

#include "veld/convert/convert_formats.h"

namespace veld::convert {

// 16-bit-lane arithmetic: each sample times a constant, upper 16 bits kept; the channel sums
// saturate to the signed 16-bit range; 28672 is taken off and the rest is a 12-bit value
// (0 to 4095) whose top bits are the channel.
constexpr int32_t kLaneYMul = 19081, kLaneCMul = 26640;
constexpr int32_t kLaneBiasR = 25040, kLaneBiasG = 30887, kLaneBiasB = 24205;
constexpr int32_t kLaneFloor = 28672;

inline int32_t LaneY(uint32_t y) { return int32_t((y * 64u * kLaneYMul) >> 16); }
inline int32_t LaneU(uint32_t u) { return int32_t((u * 16u * kLaneCMul) >> 16); }
inline int32_t LaneV(uint32_t v) { return int32_t((v * 32u * kLaneCMul) >> 16); }

inline int32_t Sat16(int32_t x) { return x > 32767 ? 32767 : (x < -32768 ? -32768 : x); }
inline int32_t LaneChannel(int32_t sum) {
  const int32_t c = Sat16(sum) - kLaneFloor;
  return c < 0 ? 0 : c;  // 0..4095
}

// The 12-bit channel values of one pixel; bias holds bias + dither of each channel.
inline void LanePixel(uint32_t Y, uint32_t U, uint32_t V, const int16_t bias[3], int32_t out[3]) {
  const int32_t y = LaneY(Y), u = LaneU(U), v = LaneV(V);
  out[0] = LaneChannel(y + 2 * v + bias[0]);
  out[1] = LaneChannel(y - u - v + bias[1]);
  out[2] = LaneChannel(y + 5 * u + bias[2]);
}

// Table-driven integer arithmetic.
struct TableArith {
  int16_t Y[256];  // luma: 0 below 16, 255 from 235 up
  int16_t C[256];  // chroma difference: -52 to 51
};
const TableArith& Tables();

inline int32_t Clamp255(int32_t x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

// The 8-bit channel values of one pixel, before dither and reduction.
inline void TablePixel(const TableArith& t, uint32_t Y, uint32_t U, uint32_t V, int32_t out[3]) {
  const int32_t y = t.Y[Y], u = t.C[U], v = t.C[V];
  out[0] = Clamp255(y + 4 * v);
  out[1] = Clamp255(y - u - 2 * v);
  out[2] = Clamp255(y + 5 * u);
}

}  // namespace veld::convert
