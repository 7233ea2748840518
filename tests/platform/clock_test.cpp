#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

uint64_t g_fine_ns;
uint64_t g_coarse_ms;
uint64_t fine() { return g_fine_ns; }
uint64_t coarse() { return g_coarse_ms; }

struct FakeClock : ::testing::Test {
  void SetUp() override {
    g_fine_ns = 5'000'000'000ull;
    g_coarse_ms = 70'000;
    veld::platform::ClockSetSources(fine, coarse);
  }
  void TearDown() override { veld::platform::ClockSetSources(nullptr, nullptr); }
  static void advance(uint64_t fine_ms, uint64_t coarse_ms) {
    g_fine_ns += fine_ms * 1'000'000ull;
    g_coarse_ms += coarse_ms;
  }
};

TEST_F(FakeClock, StartsAtZeroAndFollowsTheFineCounter) {
  EXPECT_EQ(TOVTimerRead(), 0u);
  advance(15, 16);
  EXPECT_EQ(TOVTimerRead(), 15u);
  advance(1000, 1000);
  EXPECT_EQ(TOVTimerRead(), 1015u);
}

TEST_F(FakeClock, ForwardJumpOfTheFineCounterIsAbsorbedIntoDrift) {
  TOVTimerRead();
  advance(100, 100);
  EXPECT_EQ(TOVTimerRead(), 100u);
  advance(5000, 10);  // fine counter leaps 5 s, ticks say 10 ms
  EXPECT_EQ(TOVTimerRead(), 110u);
  advance(20, 20);    // later readings continue from the corrected base
  EXPECT_EQ(TOVTimerRead(), 130u);
}

TEST_F(FakeClock, NeverGoesBackwards) {
  TOVTimerRead();
  advance(500, 500);
  EXPECT_EQ(TOVTimerRead(), 500u);
  // The fine counter steps back by 100 ms while ticks stand still: within the 200 ms
  // tolerance, so the raw value would be earlier; the last result is kept.
  g_fine_ns -= 100'000'000ull;
  EXPECT_EQ(TOVTimerRead(), 500u);
  advance(150, 50);
  EXPECT_GE(TOVTimerRead(), 500u);
}

TEST(SystemClock, IsMonotonic) {
  uint32_t last = TOVTimerRead();
  for (int i = 0; i < 10000; ++i) {
    uint32_t now = TOVTimerRead();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
