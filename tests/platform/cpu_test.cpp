#include <gtest/gtest.h>

#include "platform/cpu.h"

TEST(CpuFeatures, DetectedWordIsMarkedAndSwitchable) {
  const uint32_t detected = veld::platform::CpuDetectedFeatures();
  EXPECT_TRUE(detected & VELD_CPU_DETECTED);
#if defined(__x86_64__)
  EXPECT_TRUE(detected & VELD_CPU_SSE2);  // every x86-64 processor has it
#endif
  EXPECT_EQ(VeldControlPlatformFeatures(0, 0), detected);
  const uint32_t off = VeldControlPlatformFeatures(0, 0xFFFFFFFFu);
  EXPECT_EQ(off, uint32_t(VELD_CPU_DETECTED));
  EXPECT_EQ(veld::platform::CpuFeatures(), off);
  // Enabling only ever turns on what the processor has.
  EXPECT_EQ(VeldControlPlatformFeatures(0xFFFFFFFFu, 0), detected);
}
