// The library's own drawn message box on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "include/tovutil_status.h"
#include "ui/box.h"
#include "ui/box_window.h"
#include "ui/events.h"
#include "ui_fixture.h"

namespace {

// Script and record in one, handed to Drive through the hook's user pointer: keys, click and close
// say what to send, and the other fields hold what the hook saw.
struct Input {
  std::vector<SDL_Keycode> keys;
  int click = -1;  // button to click instead of keys
  bool close = false;
  bool pushed = false;
  int ink = 0;
  std::thread::id box_thread;
};

// Runs on each pump while the box is open. The first call that finds a window does all the work,
// and pushed turns later calls away so that no input is sent twice.
void Drive(void* user) {
  auto* in = static_cast<Input*>(user);
  SDL_Window* w = ui::DrawnBoxWindow();
  if (!w || in->pushed) return;
  in->pushed = true;
  in->box_thread = std::this_thread::get_id();
  SDL_Surface* s = SDL_GetWindowSurface(w);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      Uint8 r, g, b;
      // The pitch is in bytes, so dividing it by 4 gives the row length in pixels; this holds for
      // surfaces with four bytes per pixel.
      SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
      in->ink += r < 0x40 && g < 0x40 && b < 0x40;
    }
  if (in->close) uitest::WindowEvent(w, SDL_WINDOWEVENT_CLOSE);
  if (in->click >= 0) uitest::Click(w, ui::DrawnBoxButton(in->click));
  for (SDL_Keycode k : in->keys) uitest::Key(w, k);
}

struct DrawnBox : ::testing::Test {
  void SetUp() override {
    setenv("TOVUTIL_UI", "window", 1);
    setenv("TOVUTIL_BOX", "drawn", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  void TearDown() override {
    ui::SetPumpHook(nullptr, nullptr);
    unsetenv("TOVUTIL_BOX");
    unsetenv("TOVUTIL_UI");
  }
};

// The answer is the index of the chosen button, or -1 when the box is closed. Tab from No (1) of
// two buttons wraps round to Yes (0), and Left from Yes (0) of three wraps to Cancel (2).
TEST_F(DrawnBox, KeysAndClicksChooseButtons) {
  const std::vector<std::string> yn{"Yes", "No"}, ync{"Yes", "No", "Cancel"}, ok{"OK"};
  const struct {
    std::vector<std::string> buttons;
    int default_button, escape_button;
    std::vector<SDL_Keycode> keys;
    int click;
    bool close;
    int answer;
  } cases[] = {
      {yn, 1, -1, {SDLK_RETURN}, -1, false, 1},
      {yn, 1, -1, {SDLK_TAB, SDLK_RETURN}, -1, false, 0},
      {yn, 1, -1, {SDLK_ESCAPE, SDLK_y}, -1, false, 0},  // no cancelling button: Escape does nothing
      {ync, 0, 2, {SDLK_ESCAPE}, -1, false, 2},
      {ync, 0, 2, {SDLK_LEFT, SDLK_SPACE}, -1, false, 2},
      {ync, 0, 2, {SDLK_n}, -1, false, 1},
      {ok, 0, 0, {SDLK_KP_ENTER}, -1, false, 0},
      {yn, 0, -1, {}, 1, false, 1},
      {yn, 0, -1, {}, -1, true, -1},
  };
  for (const auto& c : cases) {
    Input in;
    in.keys = c.keys;
    in.click = c.click;
    in.close = c.close;
    // Input lives for one pass of the loop, so the hook must get the new address before each box
    // opens.
    ui::SetPumpHook(Drive, &in);
    ui::BoxRequest r;
    r.title = "Question";
    r.text = "Replace the file that is already there with the one just made?";
    r.icon = ui::Icon::kQuestion;
    r.buttons = c.buttons;
    r.default_button = c.default_button;
    r.escape_button = c.escape_button;
    EXPECT_EQ(ui::ShowBox(r), c.answer) << c.buttons.size() << " " << c.keys.size();
    EXPECT_GT(in.ink, 50);  // the text and the button labels are drawn
    EXPECT_EQ(ui::DrawnBoxWindow(), nullptr);
  }
}

// Ask answers 0 for No, which becomes 4 here, so a result of 4 shows that the answer travelled
// back to the worker.
intptr_t AskFromWorker(intptr_t, void*) { return TOVDialogAsk("Three buttons?", 32) == 0 ? 4 : 1; }

TEST_F(DrawnBox, QuestionsOfTheWorkerAreShownByTheDialogThread) {
  Input in;
  in.keys = {SDLK_RETURN};
  ui::SetPumpHook(Drive, &in);
  EXPECT_EQ(TOVDialogInit(nullptr, nullptr, 0, 1, 1, AskFromWorker, nullptr), 4);  // Enter: No
  EXPECT_TRUE(in.pushed);
  EXPECT_EQ(in.box_thread, std::this_thread::get_id());
}

}  // namespace
