// The kernel check list shared by the equality tests and the benchmarks: every kernel of
// DspFunctions with a generator of random and extreme inputs and a call that returns its
// output as bytes, so that each feature level can be compared with the plain level.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "util/endian.h"
#include "veld/dsp/dsp.h"

namespace dspcheck {

using veld::dsp::DspFunctions;

// The feature levels to check: plain first, then each level the processor has.
struct Level {
  const char* name;
  uint32_t features;
};
inline std::vector<Level> Levels() {
  std::vector<Level> out{{"c", 0}};
  const uint32_t have = veld::platform::CpuDetectedFeatures();
  if (have & VELD_CPU_SSE2) out.push_back({"sse2", VELD_CPU_SSE2});
  if ((have & (VELD_CPU_SSE2 | VELD_CPU_AVX2)) == (VELD_CPU_SSE2 | VELD_CPU_AVX2))
    out.push_back({"avx2", VELD_CPU_SSE2 | VELD_CPU_AVX2});
  return out;
}

// Inputs for one call of any kernel; `round` picks the flavour (random, extreme, sparse).
struct Input {
  int16_t coef[64];
  uint32_t table[64];
  uint8_t a[64], b[64];
  std::vector<uint8_t> ref;
  int32_t pitch;

  void Fill(std::mt19937& rng, int round) {
    const int mode = round % 4;
    for (int k = 0; k < 64; ++k) {
      switch (mode) {
        case 0: coef[k] = static_cast<int16_t>(rng()); break;                              // any value
        case 1: coef[k] = (rng() & 1) ? 32767 : -32768; break;                            // extremes
        case 2: coef[k] = (rng() % 6 == 0) ? static_cast<int16_t>(rng() % 512) - 256 : 0; break;  // sparse
        default: coef[k] = k == 0 ? static_cast<int16_t>(rng()) : 0; break;               // DC only
      }
      table[k] = mode == 1 ? ((rng() & 1) ? 0xFFFFFFFFu : 0x80000000u) : rng() % 200000;
      a[k] = static_cast<uint8_t>(mode == 1 ? ((rng() & 1) ? 255 : 0) : rng());
      b[k] = static_cast<uint8_t>(mode == 1 ? 255 - a[k] : rng());
    }
    pitch = 8 + static_cast<int32_t>(rng() % 40);
    ref.resize(static_cast<size_t>(pitch) * 8);
    for (uint8_t& x : ref) x = static_cast<uint8_t>(mode == 1 ? ((rng() & 1) ? 255 : 0) : rng());
  }
};

// One kernel: its name and a call that appends its result to `out`.
struct Kernel {
  const char* name;
  void (*run)(const DspFunctions& d, const Input& in, std::vector<uint8_t>* out);
};

inline const std::vector<Kernel>& Kernels() {
  static const std::vector<Kernel> k = {
      {"itx8x8",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         uint8_t o[64];
         d.itx8x8(in.coef, in.table, o);
         out->insert(out->end(), o, o + 64);
       }},
      {"itx8x8_add",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         std::vector<uint8_t> dst(in.ref.size(), 0x5A);
         d.itx8x8_add(in.coef, in.table, dst.data(), in.ref.data(), in.pitch);
         out->insert(out->end(), dst.begin(), dst.end());
       }},
      {"itx8x8AddInPlace",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         std::vector<uint8_t> dst = in.ref;
         d.itx8x8_add(in.coef, in.table, dst.data(), dst.data(), in.pitch);
         out->insert(out->end(), dst.begin(), dst.end());
       }},
      {"add_const8x8",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         std::vector<uint8_t> dst(in.ref.size(), 0xA5), same = in.ref;
         d.add_const8x8(dst.data(), in.ref.data(), in.pitch, in.a[0]);
         d.add_const8x8(same.data(), same.data(), in.pitch, in.b[1]);
         out->insert(out->end(), dst.begin(), dst.end());
         out->insert(out->end(), same.begin(), same.end());
       }},
      {"put_doubled16x16",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         const int32_t pitch = in.pitch + 8;  // 16 to 55: room for the 16 samples of a row
         std::vector<uint8_t> dst(static_cast<size_t>(pitch) * 16, 0xC3);
         d.put_doubled16x16(in.a, dst.data(), pitch);
         out->insert(out->end(), dst.begin(), dst.end());
       }},
      {"sad8x8",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         veld::AppendLE32(*out, d.sad8x8(in.a, in.ref.data(), in.pitch));
       }},
      {"ssd8x8",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         veld::AppendLE32(*out, d.ssd8x8(in.a, in.b));
       }},
      {"ssd8x8Pitch",
       [](const DspFunctions& d, const Input& in, std::vector<uint8_t>* out) {
         veld::AppendLE32(*out, d.ssd8x8_pitch(in.a, in.ref.data(), in.pitch));
       }},
  };
  return k;
}

}  // namespace dspcheck
