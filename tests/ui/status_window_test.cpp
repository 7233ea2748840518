// The status window on SDL's dummy video driver: input is pushed as SDL events and message
// boxes are answered by a script.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "include/tovutil_status.h"
#include "ui/status_internal.h"
#include "ui_fixture.h"
#include "util/overwrite.h"

namespace {

using uitest::Click;

// The cancel callback takes no arguments, so its calls are counted in a global that SetUp puts
// back to zero.
int g_cancel_calls = 0;
void CountCancel() { ++g_cancel_calls; }

// Each test starts with an open window that stays hidden until the first StatusSet. The address of
// owner stands in for the owner's window handle and is only compared.
struct StatusWindow : ::testing::Test, uitest::WindowTest {
  void SetUp() override {
    Begin();
    g_cancel_calls = 0;
    // The last argument 0 lets StatusClose(1) wait for the user; with 1 it never waits.
    StatusInit(this, &owner, 0);
    ASSERT_EQ(StatusOpen("Converting", "clip.avi to clip.veld", CountCancel), 1);
  }
  void TearDown() override {
    StatusClose(0);
    End();
  }
  // Looked up on every call because the window can go away during a test; it is null after that.
  SDL_Window* Window() { return ui::StatusLook().window; }
  void ClickCancel() { Click(Window(), ui::StatusLook().button_rect); }
};

// Uses no fixture, since the fixture would open a window, and so sets and clears the environment
// itself.
TEST(StatusClosed, CallsWithoutAWindowDoNothing) {
  setenv("TOVUTIL_UI", "window", 1);
  int owner = 0;
  StatusInit(nullptr, &owner, 0);
  StatusSet("nobody sees this");
  EXPECT_FALSE(ui::StatusLook().open);
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(StatusGetHWND(), &owner);
  StatusClose(1);  // nothing to wait for
  unsetenv("TOVUTIL_UI");
}

TEST_F(StatusWindow, OpensHiddenAndShowsOnFirstText) {
  ui::StatusView v = ui::StatusLook();
  ASSERT_NE(v.window, nullptr);
  EXPECT_FALSE(v.visible);
  EXPECT_EQ(v.text, "Loading...");
  EXPECT_EQ(StatusGetHWND(), &owner);  // the owner while the window is hidden
  int w = 0, h = 0;
  SDL_GetWindowSize(v.window, &w, &h);
  EXPECT_EQ(w, 570);  // 32 caption buttons wide, 7 captions high, less caption and frame
  EXPECT_EQ(h, 108);
  EXPECT_EQ(v.button_rect.x, 252);
  EXPECT_EQ(v.button_rect.y, 50);
  EXPECT_EQ(v.button_rect.w, 72);
  EXPECT_EQ(v.button_rect.h, 26);
  StatusSet("Frame 1 of 10");
  v = ui::StatusLook();
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.text, "Frame 1 of 10");
  EXPECT_EQ(StatusGetHWND(), v.window);
  // A longer text is cut to 255 characters: 400 go in and 255 are kept.
  StatusSet(std::string(400, 'x').c_str());
  EXPECT_EQ(ui::StatusLook().text.size(), 255u);
}

// Dark pixels in a band of rows, within columns [x0, x1).
int DarkPixels(SDL_Surface* s, int y0, int y1, int x0, int x1) {
  // The limit 0x60 lies well below the background's 0xC0, so plain background never counts while
  // dark text does. Pixels are read as four bytes, which the caller checks first.
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
      if (r < 0x60 && g < 0x60 && b < 0x60) ++n;
    }
  return n;
}

TEST_F(StatusWindow, DrawsTextCentredOnLightGrey) {
  StatusSet("Writing frame 12 of 90");
  SDL_Surface* s = SDL_GetWindowSurface(Window());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->format->BytesPerPixel, 4);
  Uint8 r, g, b;
  // The pixel two in from the top left corner lies clear of text and button, so it shows the plain
  // background.
  SDL_GetRGB(static_cast<Uint32*>(s->pixels)[2 * s->pitch / 4 + 2], s->format, &r, &g, &b);
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xC0C0C0);
  // The status line sits above the button, centred: ink in the middle third, none near
  // the edges; the second line sits below the button.
  const int base = 8 * s->h / 27;
  // With a height of 108, base is 32 and the band covers rows 0 to 35, clear of the button that
  // starts at row 50. A width of 570 makes the middle third columns 190 to 379.
  EXPECT_GT(DarkPixels(s, 0, base + 4, s->w / 3, 2 * s->w / 3), 20);
  EXPECT_EQ(DarkPixels(s, 0, base + 4, 0, s->w / 6), 0);
  // 11 * 108 / 12 - 12 is 87, which is below the button's last row, 75, so only the second line
  // can supply this ink.
  EXPECT_GT(DarkPixels(s, 11 * s->h / 12 - 12, s->h, s->w / 3, 2 * s->w / 3), 20);
  // An empty text must wipe the old one, so the whole width of the band is checked, not just its
  // middle.
  StatusSet("");
  EXPECT_EQ(DarkPixels(s, 0, base + 4, 0, s->w), 0);
}

// The scripted answers are button indexes, so 1 is No and 0 is Yes. A No leaves the job running
// and the next click asks again; a Yes calls the callback once and settles the matter.
TEST_F(StatusWindow, CancelAsksUntilYesThenNeverAgain) {
  StatusSet("Working");
  boxes.answers = {1};  // No
  ClickCancel();
  EXPECT_EQ(StatusCheck(), 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  const ui::BoxRequest& q = boxes.seen[0];
  EXPECT_EQ(q.title, "Converting");
  EXPECT_EQ(q.text, "Do you want to cancel?");
  EXPECT_EQ(q.buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(q.default_button, 1);
  EXPECT_EQ(q.icon, ui::Icon::kQuestion);
  EXPECT_EQ(q.parent, Window());
  EXPECT_EQ(ui::StatusLook().text, "Do you want to cancel? No.");
  EXPECT_EQ(g_cancel_calls, 0);

  boxes.answers = {0};  // Yes
  ClickCancel();
  EXPECT_EQ(StatusCheck(), 0);  // the button cancels the job but keeps the window
  EXPECT_EQ(ui::StatusLook().text, "Do you want to cancel? Yes.");
  EXPECT_EQ(g_cancel_calls, 1);
  EXPECT_TRUE(ui::StatusLook().cancelled);

  ClickCancel();
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(boxes.seen.size(), 2u);  // not asked again
  EXPECT_EQ(g_cancel_calls, 1);
  // Once the job is cancelled this answers 1 without a new question.
  EXPECT_EQ(StatusDoCancel(), 1);
  // Requests are counted whether or not they lead to a question: three clicks and one
  // StatusDoCancel make 4.
  EXPECT_EQ(ui::StatusLook().cancel_requests, 4u);
}

TEST_F(StatusWindow, KeysPressTheButton) {
  StatusSet("Working");
  // Every key is answered with No, because after a Yes no further question would come and the next
  // key could not be checked.
  for (SDL_Keycode k : {SDLK_RETURN, SDLK_ESCAPE, SDLK_SPACE, SDLK_c, SDLK_KP_ENTER}) {
    boxes.seen.clear();
    boxes.answers = {1};
    uitest::Key(Window(), k);
    StatusCheck();
    EXPECT_EQ(boxes.seen.size(), 1u) << k;
  }
  boxes.seen.clear();
  uitest::Key(Window(), SDLK_x);
  StatusCheck();
  EXPECT_TRUE(boxes.seen.empty());
}

// Unlike the button, the close box ends the window after a Yes. StatusCheck reports that once with
// 1 and then returns 0, as there is no window any more.
TEST_F(StatusWindow, CloseBoxEndsTheWindowOnYes) {
  StatusSet("Working");
  boxes.answers = {1};
  uitest::WindowEvent(Window(), SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_NE(Window(), nullptr);
  boxes.answers = {0};
  uitest::WindowEvent(Window(), SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(StatusCheck(), 1);
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(g_cancel_calls, 1);
  StatusSet("ignored");
  EXPECT_FALSE(ui::StatusLook().open);
  StatusClose(1);
  EXPECT_TRUE(blocks.empty());  // no window left to report on
}

// The owner gets one block with the tag 0x900 and no data. Minimizing sends nothing, so exactly
// one block is expected for the two events.
TEST_F(StatusWindow, RestoringTellsTheOwner) {
  StatusSet("Working");
  uitest::WindowEvent(Window(), SDL_WINDOWEVENT_MINIMIZED);
  uitest::WindowEvent(Window(), SDL_WINDOWEVENT_RESTORED);
  StatusCheck();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tag, 0x900u);
  EXPECT_EQ(blocks[0].data, "");
}

TEST_F(StatusWindow, AskAppendsTheAnswerAndMessagesUseTheTitle) {
  StatusSet("Working");
  boxes.answers = {0};
  // The second argument is the index of the default button, while the result is 1 for Yes and 0
  // for No. Button 0 therefore comes back as 1.
  EXPECT_EQ(StatusAsk("Keep going?", 0), 1);
  EXPECT_EQ(boxes.seen.back().default_button, 0);
  EXPECT_EQ(ui::StatusLook().text, "Keep going? Yes.");
  boxes.answers = {1};
  EXPECT_EQ(StatusAsk("Keep going?", 1), 0);
  EXPECT_EQ(boxes.seen.back().default_button, 1);
  EXPECT_EQ(ui::StatusLook().text, "Keep going? No.");

  // The last argument of both message calls picks the icon: 1 gives the error icon and 0 the
  // information icon.
  StatusMessage("Bad frame", 1);
  EXPECT_EQ(boxes.seen.back().title, "Converting");
  EXPECT_EQ(boxes.seen.back().icon, ui::Icon::kError);
  EXPECT_EQ(boxes.seen.back().buttons, std::vector<std::string>{"OK"});
  StatusMessageTitle("All done", "Report", 0);
  EXPECT_EQ(boxes.seen.back().title, "Report");
  EXPECT_EQ(boxes.seen.back().icon, ui::Icon::kInformation);
}

struct DoneWait {
  int pumps = 0;
  bool saw_done = false;
};

// Clicks on the third pump and notes whether the button already reads Done. The count is exact, so
// the click is sent once.
void ClickDoneAfterAFewPumps(void* user) {
  auto* d = static_cast<DoneWait*>(user);
  const ui::StatusView v = ui::StatusLook();
  if (++d->pumps == 3 && v.window) {
    d->saw_done = v.button == "&Done";
    Click(v.window, v.button_rect);
  }
}

TEST_F(StatusWindow, CloseWithWaitShowsDoneUntilClickedAndSendsTheFinalText) {
  StatusSet("Frame 90 of 90");
  DoneWait wait;
  ui::SetPumpHook(ClickDoneAfterAFewPumps, &wait);
  // Kept from before the close, because the sender of the block is compared with it after the
  // window has gone.
  SDL_Window* window = Window();
  StatusClose(1);
  EXPECT_TRUE(wait.saw_done);
  EXPECT_GE(wait.pumps, 3);
  EXPECT_TRUE(boxes.seen.empty());  // the click after Done closes without a question
  EXPECT_FALSE(ui::StatusLook().open);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tag, 0x1234u);
  EXPECT_EQ(blocks[0].sender, reinterpret_cast<uintptr_t>(window));
  // The data is the title, " - ", the second line, a line break, two spaces and the last status
  // text. The closing NUL counts as part of the data.
  EXPECT_EQ(blocks[0].data, std::string("Converting - clip.avi to clip.veld\r\n  Frame 90 of 90") + '\0');
  EXPECT_EQ(g_cancel_calls, 0);
}

// Two cases skip the wait: a window that was never shown, and a StatusInit whose last argument is
// 1. Both closes still send their final block, which makes two.
TEST_F(StatusWindow, CloseDoesNotWaitWhenHiddenOrTold) {
  DoneWait wait;
  ui::SetPumpHook(ClickDoneAfterAFewPumps, &wait);
  StatusClose(1);  // never shown
  EXPECT_FALSE(ui::StatusLook().open);
  StatusInit(nullptr, &owner, 1);  // never wait
  ASSERT_EQ(StatusOpen("Converting", "", nullptr), 1);
  StatusSet("Working");
  // The hook also counted pumps before this point, so only the difference tells whether the close
  // waited; a real wait would need several pumps.
  const int pumps = wait.pumps;
  StatusClose(1);
  EXPECT_FALSE(ui::StatusLook().open);
  EXPECT_LE(wait.pumps - pumps, 1);
  EXPECT_EQ(blocks.size(), 2u);
}

// With 0 as second argument the question goes through the status window and its text line; with 1
// it is a separate box with the dialog's caption and no parent.
TEST_F(StatusWindow, OverwriteAsksThroughTheStatusWindow) {
  StatusSet("Working");
  char path[] = "/tmp/ui_overwrite_XXXXXX";
  // The file has to exist already, as only then is there something to ask about.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  boxes.answers = {1};
  EXPECT_EQ(overwrite(path, 0), 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, "Converting");
  EXPECT_EQ(boxes.seen[0].parent, Window());
  EXPECT_EQ(boxes.seen[0].default_button, 1);
  EXPECT_EQ(ui::StatusLook().text, std::string("File ") + path + " exists, overwrite? No.");
  // The message-box form is the worker dialog's box: its caption, no status window.
  TOVDialogTemplate("Batch convert", nullptr);
  boxes.answers = {0};
  EXPECT_EQ(overwrite(path, 1), 1);
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].title, "Batch convert");
  EXPECT_EQ(boxes.seen[1].buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(boxes.seen[1].default_button, 1);
  EXPECT_EQ(boxes.seen[1].parent, nullptr);
  // The caption is kept between calls, so it is cleared here to stay out of later tests.
  TOVDialogTemplate(nullptr, nullptr);
  unlink(path);
}

}  // namespace
