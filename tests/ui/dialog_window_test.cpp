// The worker dialog on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "include/tovutil_status.h"
#include "ui/dialog_internal.h"
#include "ui_fixture.h"

namespace {

// What the callbacks are to do and what they saw during one test. The flag stop is atomic because
// the dialog's callbacks set it while the worker polls it.
struct Script {
  std::vector<int> commands;
  std::vector<uint32_t> events;
  std::atomic<bool> stop{false};
  int timer_calls = 0;
  void* timer_dialog = nullptr;
  uintptr_t done_param = 0;
  int command_answer = 0;
  bool close_sent = false;
  bool clicked_done = false;
  std::string title_at_click;
};
// The command, filter and timer callbacks get no user pointer, so they reach the running test's
// Script through this. SetUp sets it before any dialog opens.
Script* g_run = nullptr;

// Command 2 comes from both the Done button and the close box. A non-zero answer asks for the
// dialog to be kept, so tests choose the outcome through command_answer.
int OnCommand(void*, int id) {
  g_run->commands.push_back(id);
  if (id == 2) g_run->stop = true;
  return g_run->command_answer;
}

// A zero result leaves the dialog open with its Done button, unless the caller asked for it to
// close when done.
intptr_t ReturnZero(intptr_t value, void* dialog) {
  TOVDialogSetText(dialog, "half way\n50%");
  return 0;
}

intptr_t ReturnValue(intptr_t value, void*) { return value; }

// Works until told to stop, then reports 5.
intptr_t UntilStopped(intptr_t, void*) {
  // The time limit lets a test fail on its checks instead of hanging when nothing sets stop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!g_run->stop && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return 5;
}

// Clicks Done once the dialog shows it.
void ClickWhenDone(void*) {
  // The view is read afresh on each pump, because the button turns into Done only after the worker
  // has returned. The flag clicked_done limits this to one click.
  const ui::DialogView v = ui::DialogLook();
  if (v.open && v.window && v.button == "&Done" && !g_run->clicked_done) {
    g_run->clicked_done = true;
    g_run->title_at_click = SDL_GetWindowTitle(v.window);
    uitest::Click(v.window, v.button_rect);
  }
}

// Closes the dialog (close box) once, while the worker runs.
void CloseOnce(void*) {
  const ui::DialogView v = ui::DialogLook();
  if (v.open && v.window && !g_run->close_sent) {
    g_run->close_sent = true;
    uitest::WindowEvent(v.window, SDL_WINDOWEVENT_CLOSE);
  }
}

// Returns 0 so that the event still gets its normal handling; a filter that returns 1 takes the
// event for itself.
intptr_t Record(void* dialog, const TOVDialogEvent* e) {
  g_run->events.push_back(e->message);
  if (e->message == TOVDLG_WORKERDONE) g_run->done_param = e->param1;
  return 0;
}

// The third tick releases the worker, so a run that ends through stop has had at least three timer
// calls.
void OnTimer(void* dialog) {
  ++g_run->timer_calls;
  g_run->timer_dialog = dialog;
  if (g_run->timer_calls == 3) g_run->stop = true;
}

// The timer is set from inside the worker because it needs an open dialog: the same call before
// TOVDialogInit returns 0, and here it returns the id 1.
intptr_t StartTimerThenWait(intptr_t, void* dialog) {
  EXPECT_EQ(TOVDialogSetTimer(OnTimer, 10), 1u);
  return UntilStopped(0, dialog);
}

// Points g_run at a fresh Script and sets the caption and first text. TearDown removes the filter
// and template, which would otherwise stay set for the next test.
struct WorkerDialog : ::testing::Test, uitest::WindowTest {
  Script run;
  void SetUp() override {
    Begin();
    g_run = &run;
    TOVDialogTemplate("Batch convert", "Starting");
  }
  void TearDown() override {
    TOVDialogSetFilter(nullptr);
    TOVDialogTemplate(nullptr, nullptr);
    End();
    g_run = nullptr;
  }
};

// The fifth argument 0 together with a zero result keeps the dialog up, so TOVDialogInit returns
// only after ClickWhenDone has pressed Done and command 2 has been answered with 0.
TEST_F(WorkerDialog, ZeroResultKeepsTheDialogWithDoneTitle) {
  ui::SetPumpHook(ClickWhenDone, nullptr);
  EXPECT_EQ(TOVDialogInit(nullptr, &owner, 0, 1, 0, ReturnZero, OnCommand), 0);
  EXPECT_TRUE(run.clicked_done);
  EXPECT_EQ(run.title_at_click, "Batch convert - Done!");
  EXPECT_EQ(run.commands, std::vector<int>{2});
  EXPECT_EQ(ui::DialogLook().text, "half way\n50%");
  EXPECT_FALSE(ui::DialogLook().open);
}

// Either condition is enough: 7 closes although the fifth argument is 0, and 0 closes because that
// argument is 1. The hook would click a Done button if one appeared, so clicked_done staying false
// shows that none did.
TEST_F(WorkerDialog, NonZeroResultOrCloseWhenDoneClosesByItself) {
  ui::SetPumpHook(ClickWhenDone, nullptr);
  EXPECT_EQ(TOVDialogInit(nullptr, &owner, 7, 1, 0, ReturnValue, OnCommand), 7);
  EXPECT_EQ(TOVDialogInit(nullptr, &owner, 0, 1, 1, ReturnValue, OnCommand), 0);
  EXPECT_FALSE(run.clicked_done);
  EXPECT_TRUE(run.commands.empty());
}

// As the callback keeps the dialog, the close box does not end it. The callback also sets stop,
// the worker then returns 5, and that result closes the dialog.
TEST_F(WorkerDialog, CloseWhileRunningGoesToTheCommandCallback) {
  run.command_answer = 1;  // the callback wants the dialog kept
  ui::SetPumpHook(CloseOnce, nullptr);
  EXPECT_EQ(TOVDialogInit(nullptr, &owner, 0, 1, 1, UntilStopped, OnCommand), 5);
  EXPECT_EQ(run.commands, std::vector<int>{2});
}

TEST_F(WorkerDialog, FilterSeesEventsAndTimerRuns) {
  TOVDialogSetFilter(Record);
  void* dialog_seen = nullptr;
  EXPECT_EQ(TOVDialogSetTimer(OnTimer, 10), 0u);  // no dialog yet
  EXPECT_EQ(TOVDialogInit(nullptr, &owner, 0, 1, 1, StartTimerThenWait, OnCommand), 5);
  dialog_seen = run.timer_dialog;
  EXPECT_NE(dialog_seen, nullptr);
  EXPECT_GE(run.timer_calls, 3);
  // The event for the finished worker carries the dialog handle in param1, the same handle the
  // timer callback received.
  EXPECT_EQ(run.done_param, reinterpret_cast<uintptr_t>(dialog_seen));
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.front(), uint32_t(TOVDLG_CREATE));
  EXPECT_EQ(run.events.back(), uint32_t(TOVDLG_DESTROY));
  EXPECT_NE(std::find(run.events.begin(), run.events.end(), uint32_t(TOVDLG_TIMER)), run.events.end());
}

intptr_t SwallowCommands(void*, const TOVDialogEvent* e) { return e->message == TOVDLG_COMMAND ? 1 : 0; }

// Clicks on the second pump with a window and stops the worker on the sixth, which leaves pumps in
// between for the click to be handled.
void ClickThenStop(void*) {
  const ui::DialogView v = ui::DialogLook();
  static int pumps = 0;
  if (!v.open || !v.window) return;
  if (++pumps == 2) uitest::Click(v.window, v.button_rect);
  if (pumps == 6) g_run->stop = true;
}

// The filter takes the command, so OnCommand neither records it nor sets stop. Only the sixth pump
// ends the worker, hence the result 5.
TEST_F(WorkerDialog, FilterThatHandlesCommandsKeepsTheDialog) {
  TOVDialogSetFilter(SwallowCommands);
  ui::SetPumpHook(ClickThenStop, nullptr);
  EXPECT_EQ(TOVDialogInit(nullptr, &owner, 0, 1, 1, UntilStopped, OnCommand), 5);
  EXPECT_TRUE(run.commands.empty());
}

// A pointer that is not the open dialog's handle, null included, is answered with 0.
TEST_F(WorkerDialog, SetTextOnlyReachesTheOpenDialog) {
  int other = 0;
  EXPECT_EQ(TOVDialogSetText(&other, "x"), 0);
  EXPECT_EQ(TOVDialogSetText(nullptr, "x"), 0);
}

TEST_F(WorkerDialog, AskAndMessageStyles) {
  const struct {
    int style;
    size_t buttons;
    int default_button;
  } asks[] = {{32, 3, 1}, {1, 2, 0}, {0, 2, 1}, {34, 3, 2}, {2, 2, 0}, {33, 3, 0}, {64, 2, 1}, {65, 2, 0}};
  for (const auto& c : asks) {
    // Turns a button index into Ask's answer: Yes (0) gives 1, No (1) gives 0 and Cancel (2) gives
    // 2. With no scripted answer the box returns its default button, so style 34 with default 2
    // answers 2.
    EXPECT_EQ(TOVDialogAsk("Replace?", c.style), c.default_button == 0 ? 1 : c.default_button == 1 ? 0 : 2)
        << c.style;
    const ui::BoxRequest& r = boxes.seen.back();
    EXPECT_EQ(r.buttons.size(), c.buttons) << c.style;
    EXPECT_EQ(r.default_button, c.default_button) << c.style;
    EXPECT_EQ(r.title, "Batch convert");
    EXPECT_EQ(r.icon, ui::Icon::kQuestion);
  }
  const struct {
    int style;
    size_t buttons;
    int default_button;
    int result;
  } messages[] = {{0, 1, 0, 0}, {32, 2, 0, 0}, {34, 2, 1, 2}, {2, 1, 0, 0}};
  // For messages OK answers 0 and Cancel answers 2: style 34 makes the second button the default
  // and so gives 2.
  for (const auto& c : messages) {
    EXPECT_EQ(TOVDialogMessage("Note", c.style), c.result) << c.style;
    EXPECT_EQ(boxes.seen.back().buttons.size(), c.buttons) << c.style;
    EXPECT_EQ(boxes.seen.back().default_button, c.default_button) << c.style;
    EXPECT_EQ(boxes.seen.back().icon, ui::Icon::kInformation);
  }
  // Closing the box counts as Cancel where there is such a button (style 32 gives 2) and as No
  // where there is none (style 1 gives 0).
  boxes.answers = {-1};  // box closed without a button
  EXPECT_EQ(TOVDialogAsk("Replace?", 32), 2);
  boxes.answers = {-1};
  EXPECT_EQ(TOVDialogAsk("Replace?", 1), 0);
  boxes.answers = {-1};
  EXPECT_EQ(TOVDialogMessage("Note", 32), 2);
  boxes.answers = {-1};
  EXPECT_EQ(TOVDialogMessage("Note", 0), 0);  // an OK box has no other answer
}

// The dialog is 400 by 170. The wide owner gives 250, 165 and the narrow one 580, 165. The last
// owner would give 980, 665, which runs off a 1024 by 768 screen, so it is moved back to 624, 598.
TEST(DialogPlacement, BesideOrOverTheOwnerAndOnTheScreen) {
  const SDL_Rect screen{0, 0, 1024, 768};
  const struct {
    SDL_Rect owner;
    int x, y;
  } cases[] = {
      {{100, 100, 700, 300}, 100 + (700 - 400) / 2, 100 + (300 - 170) / 2},  // wide owner: centred over it
      {{100, 100, 500, 300}, 100 + 500 - 20, 100 + (300 - 170) / 2},        // narrow: beside its right edge
      {{800, 650, 200, 200}, 1024 - 400, 768 - 170},                         // pushed back onto the screen
  };
  for (const auto& c : cases) {
    const SDL_Point p = ui::PlaceBesideOwner(c.owner, 400, 170, screen);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

}  // namespace
