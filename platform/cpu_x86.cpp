// Feature detection through CPUID (and XGETBV for AVX2's register state).
#include "platform/cpu.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

uint32_t detect() {
  uint32_t word = VELD_CPU_DETECTED;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    if (d & (1u << 23)) word |= VELD_CPU_MMX;
    if (d & (1u << 25)) {
      word |= VELD_CPU_SSE;
      if (d & (1u << 26)) word |= VELD_CPU_SSE2;
    }
    if (c & (1u << 19)) word |= VELD_CPU_SSE41;
    const bool osxsave = c & (1u << 27);
    const bool avx = c & (1u << 28);
    // Both bits are tested before XGETBV, which faults when OSXSAVE is off.
    if (osxsave && avx) {
      unsigned lo, hi;
      __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
      // Bits 1 and 2 of lo say that the system saves the XMM and YMM registers; without both, AVX2
      // stays off even if the processor has it.
      if ((lo & 6u) == 6u && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 5)))
        word |= VELD_CPU_AVX2;
    }
  }
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000001u &&
      __get_cpuid(0x80000001u, &a, &b, &c, &d) && (d & (1u << 31)))
    word |= VELD_CPU_3DNOW;
#endif
  return word;
}

uint32_t detected_word() {
  static const uint32_t word = detect();
  return word;
}

// Zero means not yet set; bit 31 keeps every stored word nonzero.
std::atomic<uint32_t> g_in_use{0};

}  // namespace

namespace veld::platform {

uint32_t CpuDetectedFeatures() { return detected_word(); }

uint32_t CpuFeatures() {
  uint32_t w = g_in_use.load(std::memory_order_acquire);
  if (w == 0) {
    uint32_t expected = 0;
    // Succeeds only while the word is still 0, so a late first caller cannot overwrite a change
    // made by VeldControlPlatformFeatures.
    g_in_use.compare_exchange_strong(expected, detected_word());
    w = g_in_use.load(std::memory_order_acquire);
  }
  return w;
}

}  // namespace veld::platform

extern "C" uint32_t VeldControlPlatformFeatures(uint32_t enable, uint32_t disable) {
  const uint32_t detected = detected_word();
  uint32_t cur = veld::platform::CpuFeatures();
  uint32_t next;
  // A failed exchange reloads cur, so next is worked out again from the other thread's word. A
  // feature bit in both enable and disable ends up off.
  do {
    // Bit 31 stays set: it marks the word as detected.
    next = (cur | (enable & detected)) & ~(disable & detected & ~VELD_CPU_DETECTED);
  } while (!g_in_use.compare_exchange_weak(cur, next));
  return next;
}
