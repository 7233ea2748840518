/*
 * Checks how a status text becomes one terminal line. FindProgress looks for a percentage or a
 * count in the text, and StatusLine puts a bar in front when there is one and cuts the line to the
 * width.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/terminal.h"

namespace {

// 12 of 48 gives 0.25, and 9 of 3 is held at 1.0. A total of zero counts as no progress.
TEST(TerminalStatus, FindsProgressInTheText) {
  const struct {
    const char* text;
    bool found;
    double fraction;
  } cases[] = {
      {"Writing 45%", true, 0.45},        {"12.5 % done", true, 0.125},   {"Frame 12 of 48", true, 0.25},
      {"frame 3/4", true, 0.75},          {"Frame 9 of 3", true, 1.0},    {"250%", true, 1.0},
      {"Frame 3 of 0", false, 0},         {"Loading...", false, 0},       {"of 12", false, 0},
      {"version 1.8c", false, 0},         {"7 offsets", false, 0},        {"x2/y3", false, 0},
  };
  for (const auto& c : cases) {
    double f = -1;
    EXPECT_EQ(ui::term::FindProgress(c.text, &f), c.found) << c.text;
    if (c.found) {
      EXPECT_DOUBLE_EQ(f, c.fraction) << c.text;
    }
  }
}

TEST(TerminalStatus, LineHasABarAndFitsTheWidth) {
  EXPECT_EQ(ui::term::StatusLine("Frame 5 of 10", 80), "[##########..........]  50%  Frame 5 of 10");
  EXPECT_EQ(ui::term::StatusLine("Loading...\r\n", 80), "Loading...  ");
  // 36 letters and three dots make 39 columns, which leaves the last of the 40 free.
  const std::string cut = ui::term::StatusLine(std::string(100, 'a'), 40);
  EXPECT_EQ(cut, std::string(36, 'a') + "...");
  // Multi-byte characters are never split, and count as one column each.
  const std::string wide = ui::term::StatusLine("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 7);
  EXPECT_EQ(wide, "\xc3\xa9\xc3\xa9\xc3\xa9...");
  EXPECT_EQ(ui::term::StatusLine("\xc3\xa9\xc3\xa9", 7), "\xc3\xa9\xc3\xa9");
}

}  // namespace
