/*
 * Checks the conversion between POSIX times and 64-bit counts of 100-nanosecond ticks since 1601,
 * both ways from one table.
 */
#include <gtest/gtest.h>

#include "platform/filetime.h"

namespace {

TEST(FileTime, ConvertsBetweenPosixTimeAndTicksSince1601) {
  struct Case {
    time_t sec;
    long nsec;
    uint64_t ticks;
  } cases[] = {
      {0, 0, 116444736000000000ull},
      {1, 500, 116444736010000005ull},
      {-1, 0, 116444735990000000ull},                  // before 1970
      {-11644473600, 0, 0},                             // 1601-01-01
      {1700000000, 123456700, 133444736001234567ull},
  };
  for (const Case& c : cases) {
    // Each nsec is a multiple of 100, so the way back is exact: 500 ns becomes 5 ticks and returns
    // as 500.
    const timespec ts{c.sec, c.nsec};
    EXPECT_EQ(veld::platform::TicksFromTimespec(ts), c.ticks) << c.sec;
    const timespec back = veld::platform::TimespecFromTicks(c.ticks);
    EXPECT_EQ(back.tv_sec, c.sec);
    EXPECT_EQ(back.tv_nsec, c.nsec);
  }
  EXPECT_EQ(veld::platform::TicksFromTimespec(timespec{-11644473601, 0}), 0u);  // earlier clamps
}

}  // namespace
