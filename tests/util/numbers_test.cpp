/*
 * Runs tables of inputs and expected results through the number helpers: parsing and reducing
 * fractions, frame rate codes, decimal text, and the wording of elapsed times. The tables lean
 * towards the edges, such as zero divisors, INT32_MIN and the largest unsigned values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "util/elapsed.h"
#include "util/numbers.h"

namespace {

TEST(Rationals, Parse) {
  // Results come back in lowest terms: "-12.5x" is -125/10, so -25/2, and "25;0.5" is 25 divided
  // by one half, so 50/1.
  struct Case {
    const char* text;
    int32_t num, den;
    size_t consumed;
  } cases[] = {
      {"29.97", 2997, 100, 5},
      {"-12.5x", -25, 2, 5},
      {"30000;1001", 30000, 1001, 10},
      {"2997;100", 2997, 100, 8},
      {"25;0.5 fps", 50, 1, 6},
      {"30;0", 30, 1, 4},      // a zero divisor never leaves a zero denominator
      {"15;x", 15, 1, 2},      // ';' without a digit is not part of the number
      {"abc", 0, 1, 0},
      {".5", 1, 2, 2},
  };
  for (const Case& c : cases) {
    // Starting from 99 proves that both outputs are written even when the text holds no number, as
    // "abc" must give 0/1.
    int32_t n = 99, d = 99;
    const char* end = atofr(c.text, &n, &d);
    EXPECT_EQ(n, c.num) << c.text;
    EXPECT_EQ(d, c.den) << c.text;
    EXPECT_EQ(end, c.text + c.consumed) << c.text;
  }
}

TEST(Rationals, Reduce) {
  // A zero on either side leaves the pair as it was. INT32_MIN is included because its positive
  // value does not fit in 32 bits.
  struct Case {
    int32_t n, d, rn, rd;
  } cases[] = {
      {0, 5, 0, 5}, {4, 0, 4, 0}, {4, 6, 2, 3}, {7, 13, 7, 13},
      {-4, 6, -2, 3},  // negative values keep their sign and value
      {INT32_MIN, 2, INT32_MIN / 2, 1},
  };
  for (const Case& c : cases) {
    int32_t n = c.n, d = c.d;
    GCDNums(&n, &d);
    EXPECT_EQ(n, c.rn) << c.n << "/" << c.d;
    EXPECT_EQ(d, c.rd) << c.n << "/" << c.d;
  }
}

TEST(Rationals, FrameRateCodes) {
  // Rates are in hundredths of a frame per second. A positive code is milliseconds per frame, so
  // 40 gives 100000 / 40 = 2500. A negative code is the rate itself: whole frames down to -1500,
  // already hundredths from -1501 on.
  struct Case {
    int32_t code, rate;
  } cases[] = {
      {40, 2500}, {-30, 3000}, {-1500, 150000}, {-1501, 1501}, {-2997, 2997},
      {100000, 5}, {0, 0},
      {300000, 5},  // slower than one frame in 100 s still gives a usable rate
      {INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeFrameRate(c.code), c.rate) << c.code;
}

TEST(Decimal, ToAndFromText) {
  char buf[32];
  // The return value points at the closing zero, so more text can be appended there.
  EXPECT_EQ(U32toa(buf, 1234), buf + 4);
  EXPECT_STREQ(buf, "1234");
  U32toa(buf, 0xFFFFFFFBu);
  EXPECT_STREQ(buf, "-5");
  U32toa(buf, 0x80000000u);
  EXPECT_STREQ(buf, "-2147483648");
  EXPECT_EQ(atoU32(" \t+42x"), 42u);
  EXPECT_EQ(atoU32("-5"), 0xFFFFFFFBu);
  EXPECT_EQ(atoU32("x1"), 0u);
}

TEST(Decimal, CommaGroups) {
  struct Case {
    uint64_t v;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
               {~0ull, "18,446,744,073,709,551,615"}};
  for (const Case& c : cases) {
    char buf[40];
    // The 64-bit value is passed as two halves, the low one first.
    EXPECT_EQ(CommaNum(buf, uint32_t(c.v), uint32_t(c.v >> 32)), buf);
    EXPECT_STREQ(buf, c.text);
  }
}

// Smaller units are dropped, not rounded: 59999 ms is 59 seconds. From one hour on the seconds go
// too, so 4294967295 ms, which is 1193 h 2 min 47 s, loses its 47 seconds.
TEST(Elapsed, Wording) {
  struct Case {
    uint32_t ms;
    const char* text;
  } cases[] = {
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {999, "999 milliseconds"},
      {1000, "1 second"},
      {59999, "59 seconds"},
      {60000, "1 minute 0 seconds"},
      {61000, "1 minute 1 second"},
      {65000, "1 minute 5 seconds"},
      {3599999, "59 minutes 59 seconds"},
      {3600000, "1 hour 0 minutes"},
      {7260000, "2 hours 1 minute"},
      {4294967295u, "1193 hours 2 minutes"},
  };
  for (const Case& c : cases) {
    char buf[64];
    EXPECT_EQ(GetElapsedTime(buf, c.ms), buf);
    EXPECT_STREQ(buf, c.text) << c.ms;
  }
}

}  // namespace
