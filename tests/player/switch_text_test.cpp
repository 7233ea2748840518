/*
 * Checks the functions that find a switch in a text, return its value and cut it out in place. The
 * cutting is why the tests pass writable arrays and then compare what is left.
 */
#include "player/switch_text.h"

#include <gtest/gtest.h>

#include <string>

namespace veldplay {
namespace {

TEST(SwitchText, NumberReadsAndCutsOnlyAFittingSwitch) {
  char a[] = "/f15 x";
  EXPECT_EQ(SwitchNumber(a, 'F', 30), 15);
  EXPECT_STREQ(a, " x");
  char b[] = "/fx";
  // No number follows the letter, so the default 30 comes back and the text stays untouched.
  EXPECT_EQ(SwitchNumber(b, 'F', 30), 30);
  EXPECT_STREQ(b, "/fx");
  // A switch that does not fit is passed over and the search goes on to the next. The blanks on
  // both sides of the cut switch remain.
  char c[] = "/Lx /l-12 y";
  EXPECT_EQ(SwitchNumber(c, 'L', 1), -12);
  EXPECT_STREQ(c, "/Lx  y");
}

TEST(SwitchText, FlagNeedsAByteAtOrBelowSlashAfterTheLetter) {
  char a[] = "/C/D movie";
  EXPECT_EQ(SwitchFlag(a, 'D'), 1);
  EXPECT_EQ(SwitchFlag(a, 'c'), 1);
  EXPECT_STREQ(a, " movie");
  char b[] = "/Sx";
  EXPECT_EQ(SwitchFlag(b, 'S'), 0);
  EXPECT_STREQ(b, "/Sx");
}

TEST(SwitchText, RationalValues) {
  struct Case {
    const char* text;
    int32_t num, den;
    const char* rest;
  } cases[] = {{"29.97", 2997, 100, ""},   {"-12.5", -25, 2, ""},
               {"30000;1001", 30000, 1001, ""}, {"2997;100 x", 2997, 100, " x"},
               {"abc", 0, 1, "abc"},      {"4;6", 2, 3, ""}};
  for (const Case& c : cases) {
    // Both start at 7 to show that text without a number still writes 0/1. Results are reduced:
    // -12.5 is -125/10, stored as -25/2.
    int32_t n = 7, d = 7;
    const char* end = ParseRational(c.text, &n, &d);
    EXPECT_EQ(n, c.num) << c.text;
    EXPECT_EQ(d, c.den) << c.text;
    EXPECT_STREQ(end, c.rest) << c.text;
  }
  char line[] = "/w-2 /H480;2 m";
  int32_t n, d;
  SwitchRational(line, 'W', &n, &d, 0, 1);
  EXPECT_EQ(n, -2);
  EXPECT_EQ(d, 1);
  SwitchRational(line, 'H', &n, &d, 0, 1);
  EXPECT_EQ(n, 240);
  EXPECT_EQ(d, 1);
  EXPECT_STREQ(line, "  m");
}

TEST(SwitchText, CancelSwitches) {
  // A cancel switch removes itself and the same switch before it, quoted value included, but not
  // one after it: /L10 goes, /L5 stays.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/L10 /S /-L /L5", " /S  /L5"},
      {":115200 /r /c /d509/-r", ":115200  /c /d509"},
      {"/O\"a b\" /Q /-o", " /Q "},
      {"/S movie /-", "/S movie "},
      {"/-x /X1", " /X1"},
  };
  for (const Case& c : cases) {
    std::string buf = c.in;
    SwitchCancel(buf.data());
    // Compared as a C string, because cutting in place does not change the size of the
    // std::string.
    EXPECT_STREQ(buf.c_str(), c.out) << c.in;
  }
}

TEST(SwitchText, ReduceLeavesZeroAlone) {
  int32_t n = 0, d = 5;
  ReduceRational(&n, &d);
  EXPECT_EQ(d, 5);
  n = 4;
  d = 6;
  ReduceRational(&n, &d);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(d, 3);
}

}  // namespace
}  // namespace veldplay
