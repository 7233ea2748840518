// Processor features, detected once and switchable for tests and benchmarks.
#pragma once
#include <cstdint>

// Bits of the feature word. The low bits and bit 31 keep their long-standing meaning;
// SSE4.1 and AVX2 are ours, used by the SIMD kernels.
enum : uint32_t {
  VELD_CPU_MMX = 1u << 0,
  VELD_CPU_3DNOW = 1u << 1,
  VELD_CPU_SSE = 1u << 2,
  VELD_CPU_SSE2 = 1u << 3,
  VELD_CPU_SSE41 = 1u << 4,
  VELD_CPU_AVX2 = 1u << 5,
  VELD_CPU_DETECTED = 1u << 31,
};

extern "C" {

// in use := (in use | (enable & detected)) & ~(disable & detected); returns the new word.
uint32_t VeldControlPlatformFeatures(uint32_t enable, uint32_t disable);

}

namespace veld::platform {

uint32_t CpuDetectedFeatures();  // what the processor has (bit 31 always set)
uint32_t CpuFeatures();          // what the kernels may use now

}  // namespace veld::platform
