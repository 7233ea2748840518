/*
 * Checks the parsers that find a one-letter switch in a command line, return its value and cut it
 * out of the text in place. Most tests here are tables run through one loop that compares both the
 * value and the text left over, because the next parser call works on that remainder. The last
 * test covers switches that cancel earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "util/switches.h"

namespace {

struct Line {
  // Writable copy, since the parsers edit the text. strcpy checks no length, so a test line may
  // have at most 127 characters.
  char text[128];
  explicit Line(const char* s) { std::strcpy(text, s); }
};

TEST(Switches, Flags) {
  Line l("/C/d x");
  // Letters match in either case, and the '/' of the next switch ends a flag just as a blank does.
  EXPECT_EQ(GetSwitch(l.text, 'D'), 1);
  EXPECT_STREQ(l.text, "/C x");
  EXPECT_EQ(GetSwitch(l.text, 'C'), 1);
  EXPECT_STREQ(l.text, " x");
  EXPECT_EQ(GetSwitch(l.text, 'C'), 0);

  Line high("/c\xA0x");  // high bytes count as blanks
  EXPECT_EQ(GetSwitch(high.text, 'C'), 1);
  EXPECT_STREQ(high.text, "\xA0x");

  Line word("/Cx /C");  // a letter followed by more letters is not this flag
  EXPECT_EQ(GetSwitch(word.text, 'C'), 1);
  EXPECT_STREQ(word.text, "/Cx ");
}

TEST(Switches, Numbers) {
  // Without digits, as in "/fx", the fallback is returned and the text stays whole; a lone minus
  // sign is not a number either. 4294967295 is 2^32 - 1 and so wraps to -1.
  struct Case {
    const char* line;
    int32_t fallback;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"/f15 x", 30, 15, " x"},
      {"/fx", 30, 30, "/fx"},
      {"/F /F-7 y", 0, -7, "/F  y"},  // the bare /F is passed over
      {"a/F- /f3", 1, 3, "a/F- "},
      {"/F4294967295", 0, -1, ""},  // digits wrap as 32-bit numbers
  };
  for (const Case& c : cases) {
    Line l(c.line);
    EXPECT_EQ(GetSwitchNum(l.text, 'F', c.fallback), c.value) << c.line;
    EXPECT_STREQ(l.text, c.rest) << c.line;
  }
}

TEST(Switches, Strings) {
  // A blank or the end of the line right after the letter means no value: the default is copied
  // out and the line is left alone.
  struct Case {
    const char* line;
    int found;
    const char* value;
    const char* rest;
  } cases[] = {
      {"/O\"/tmp/My Files/a.avi\" /Q", 1, "/tmp/My Files/a.avi", " /Q"},
      {"/oout.avi/Q", 1, "out.avi", "/Q"},  // unquoted values end at '/'
      {"/O\"no end here", 1, "no end here", ""},
      {"/O x", 0, "def", "/O x"},
      {"/O", 0, "def", "/O"},
  };
  for (const Case& c : cases) {
    Line l(c.line);
    char value[64];
    EXPECT_EQ(GetSwitchStr(l.text, 'O', value, "def"), c.found) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
    EXPECT_STREQ(l.text, c.rest) << c.line;
  }
}

TEST(Switches, Fractions) {
  // A decimal becomes its digits over a power of ten, so 29.97 gives 2997 over 100. -12.5 comes
  // out as -25 over 2, not -125 over 10. A semicolon separates an explicit numerator and
  // denominator.
  struct Case {
    const char* line;
    int32_t num, den;
    const char* rest;
  } cases[] = {
      {"/r29.97 x", 2997, 100, " x"},
      {"/R30000;1001", 30000, 1001, ""},
      {"/R-12.5/Q", -25, 2, "/Q"},
      {"/Rx", 7, 1, "/Rx"},
  };
  for (const Case& c : cases) {
    Line l(c.line);
    int32_t n = 0, d = 0;
    GetSwitchFractional(l.text, 'R', &n, &d, 7, 1);
    EXPECT_EQ(n, c.num) << c.line;
    EXPECT_EQ(d, c.den) << c.line;
    EXPECT_STREQ(l.text, c.rest) << c.line;
  }
}

TEST(Switches, CancellingSwitches) {
  // A minus before or after the letter removes that switch and the same letter's earlier uses,
  // with their values. In "/L10 /S /-L /L5" the first /L10 goes but the later /L5 stays. Blanks
  // around removed switches remain, and a minus without a letter removes just itself.
  struct Case {
    const char* line;
    const char* result;
  } cases[] = {
      {"/L10 /S /-L /L5", " /S  /L5"},
      {"/a /b/-", "/a /b"},
      {"/O\"a b\" /x /-o", " /x "},
      {"/L1 /-l /L2 /-L", "   "},
      {"/Q /-Z", "/Q "},
  };
  for (const Case& c : cases) {
    Line l(c.line);
    RemoveMinusSwitches(l.text);
    EXPECT_STREQ(l.text, c.result) << c.line;
  }
}

}  // namespace
