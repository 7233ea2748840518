/*
 * Checks message boxes without opening a window: splitting the text into lines, computing the
 * position, and the unattended mode that an environment variable switches on. The last test raises
 * real signals, and the one noted stays noted for the rest of the process, as nothing here resets
 * it.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "platform/message_box_sdl.h"
#include "platform/stop_signal.h"

namespace veld::platform {
namespace {

TEST(MessageBox, LinesExpandTabsToEightColumns) {
  const std::vector<std::string> lines = MessageBoxLines("    /P  \t- Preload\r\n    /F#.#\t- Rate\n\tx\n\n");
  ASSERT_EQ(lines.size(), 3u);
  // The text before the tab is exactly 8 columns wide, so the tab still advances, to column 16.
  // Carriage returns and trailing empty lines are dropped.
  EXPECT_EQ(lines[0], "    /P          - Preload");
  EXPECT_EQ(lines[1], "    /F#.#       - Rate");
  EXPECT_EQ(lines[2], "        x");
}

TEST(MessageBox, PlacedOnItsOwnerOrTheScreenAndKeptInside) {
  const BoxRect screen{0, 0, 1280, 800};
  const BoxRect owner{100, 50, 400, 300};
  const BoxRect corner{1100, 700, 200, 100};
  struct Case {
    int w, h;
    const BoxRect* owner;
    BoxRect want;
  } cases[] = {
      {300, 100, nullptr, {490, 350, 300, 100}},   // centred on the screen
      {200, 100, &owner, {200, 150, 200, 100}},    // centred on the owner
      {300, 200, &corner, {980, 600, 300, 200}},   // would stick out at the bottom right
      {2000, 900, nullptr, {0, 0, 1280, 800}},     // larger than the screen
  };
  for (const Case& c : cases) {
    // For the corner owner, centring gives 1050, 650; the limits 1280 - 300 and 800 - 200 pull it
    // back to 980, 600.
    const BoxRect r = MessageBoxPlace(c.w, c.h, c.owner, screen);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

TEST(MessageBox, UnattendedBoxesGoToStandardErrorAndAnswerAtOnce) {
  ::setenv(kUnattendedVariable, "1", 1);
  EXPECT_TRUE(MessageBoxHeadless());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxShow(nullptr, "Title", "a\tb", BoxIcon::kError), 1);
  // With nobody to ask, a yes/no question is answered with 0.
  EXPECT_EQ(MessageBoxShow(nullptr, "Ask", "Yes?", BoxIcon::kInformation, BoxButtons::kYesNo), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Title]\na       b\n[Ask]\nYes?\n");
  ::setenv(kUnattendedVariable, "0", 1);
  EXPECT_FALSE(MessageBoxUnattended());
  ::unsetenv(kUnattendedVariable);
}

TEST(StopSignal, IsNotedNotActedOn) {
  StopSignalsInstall();
  EXPECT_EQ(StopSignalReceived(), 0);
  ::raise(SIGTERM);
  EXPECT_EQ(StopSignalReceived(), SIGTERM);
  ::raise(SIGINT);  // the first one counts
  EXPECT_EQ(StopSignalReceived(), SIGTERM);
}

}  // namespace
}  // namespace veld::platform
