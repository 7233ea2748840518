// The 8-point inverse transform written once for plain and vector arithmetic. Ops gives
// the lane type V and wrapping 32-bit Add, Sub and Mul(k, x) = (x * k) >> 11 (32-bit
// product, arithmetic shift).
#pragma once
#include <cstdint>

namespace {  // each kernel file keeps its own copy, built with its own instruction set

template <class Ops>
inline void ItxIdct8(const typename Ops::V s[8], typename Ops::V o[8]) {
  using V = typename Ops::V;
  const V a0 = Ops::Add(s[0], s[4]), a1 = Ops::Sub(s[0], s[4]), a2 = Ops::Add(s[2], s[6]);
  const V a3 = Ops::Mul(2896, Ops::Sub(s[2], s[6]));
  const V a4 = Ops::Add(s[5], s[3]), a5 = Ops::Sub(s[5], s[3]), a6 = Ops::Add(s[1], s[7]);
  const V a7 = Ops::Sub(s[1], s[7]);
  const V b0 = Ops::Add(a4, a6);
  const V b1 = Ops::Mul(3784, Ops::Add(a5, a7));
  const V b2 = Ops::Add(Ops::Sub(Ops::Mul(-5352, a5), b0), b1);
  const V b3 = Ops::Sub(Ops::Mul(2896, Ops::Sub(a6, a4)), b2);
  const V b4 = Ops::Sub(Ops::Add(Ops::Mul(2217, a7), b3), b1);
  const V a02 = Ops::Add(a0, a2), a0m2 = Ops::Sub(a0, a2);
  const V a13 = Ops::Sub(Ops::Add(a1, a3), a2), a1m3 = Ops::Add(Ops::Sub(a1, a3), a2);
  o[0] = Ops::Add(a02, b0);
  o[1] = Ops::Add(a13, b2);
  o[2] = Ops::Add(a1m3, b3);
  o[3] = Ops::Sub(a0m2, b4);
  o[4] = Ops::Add(a0m2, b4);
  o[5] = Ops::Sub(a1m3, b3);
  o[6] = Ops::Sub(a13, b2);
  o[7] = Ops::Sub(a02, b0);
}

// Low 8 bits of (o + 127) >> 8; identical for arithmetic and logical shifts.
inline uint8_t ItxSample(uint32_t o) { return static_cast<uint8_t>((o + 127u) >> 8); }

}  // namespace
