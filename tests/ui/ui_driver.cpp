// Runs one scenario of the status window or worker dialog, for tests that drive it from a
// pseudo-terminal or through an X server. Prints what the calls answered on stdout.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "include/tovutil_status.h"
#include "platform/copydata_receivers.h"
#include "ui/status_internal.h"
#include "util/overwrite.h"

namespace {

// Set by the command callback and polled by the worker, hence atomic. It is never cleared, as each
// process runs a single scenario.
std::atomic<bool> g_stop{false};

// The flush makes each line visible at once, even when stdout is a pipe, which the C library would
// otherwise buffer; tests wait for these lines before they send input.
void Say(const std::string& s) {
  std::printf("%s\n", s.c_str());
  std::fflush(stdout);
}

void OnCancel() { Say("callback"); }

// Returning 0 lets the dialog close, and g_stop ends a worker that is still running.
int OnCommand(void*, int id) {
  Say("command " + std::to_string(id));
  g_stop = true;
  return 0;
}

// Style 32 offers Yes, No and Cancel, printed as 1, 0 and 2. The zero result then leaves the
// dialog open with Done when the caller passed 0 for closing by itself.
intptr_t AskThenDone(intptr_t, void* dialog) {
  TOVDialogSetText(dialog, "Frame 3 of 6");
  Say("ask " + std::to_string(TOVDialogAsk("Keep the old file?", 32)));
  return 0;
}

intptr_t Quick(intptr_t, void*) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return 0;
}

intptr_t UntilStopped(intptr_t, void* dialog) {
  TOVDialogSetText(dialog, "Frame 1 of 6");
  Say("worker running");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!g_stop && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 9;
}

// Waits until the job has been cancelled by the user or the window was closed.
void WaitForCancel(bool* quit) {
  // The limit ends the scenario even if the awaited input never comes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    // Input is handled inside StatusCheck, so it has to run before the cancelled flag is read.
    // quit is written only when the window was closed, so the caller must set it to false first.
    if (StatusCheck()) {
      *quit = true;
      return;
    }
    if (ui::StatusLook().cancelled) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The size includes the closing NUL, which is left out of the printed text. A block of size 0 has
// none, so the length stays 0 instead of wrapping round.
intptr_t PrintBlock(void*, uintptr_t, uintptr_t tag, uint32_t size, const void* data, void*) {
  Say("block " + std::to_string(tag) + " " + std::string(static_cast<const char*>(data), size ? size - 1 : 0));
  return 1;
}

}  // namespace

// Exit status 2 means a missing or unknown scenario, or overwrite without a path. A scenario that
// ran through prints "end" and returns 0.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  int owner = 0;
  // The address of owner acts as its window handle: blocks sent to that address reach PrintBlock,
  // so it is registered before any window can send one.
  veld::platform::CopyDataRegister(&owner, PrintBlock, nullptr);
  StatusInit(nullptr, &owner, 0);
  if (what == "ask") {
    StatusOpen("Job", "second line", nullptr);
    StatusSet("Frame 5 of 10");
    // The defaults differ on purpose of the prompts: 1 makes No the default here and 0 makes Yes
    // the default in the next question.
    const int a = StatusAsk("Go on?", 1);
    const int b = StatusAsk("Again?", 0);
    Say("answers " + std::to_string(a) + " " + std::to_string(b));
    StatusClose(0);
  } else if (what == "cancel") {
    StatusOpen("Job", "second line", OnCancel);
    StatusSet("Working 10%");
    Say("ready");
    bool quit = false;
    WaitForCancel(&quit);
    Say(quit ? "quit" : "cancelled");
    StatusClose(0);
  } else if (what == "status") {
    // The window form: cancel (asked), a second cancel (not asked), then close with wait.
    StatusOpen("Veld status test", "second line", OnCancel);
    StatusSet("Writing frame 12 of 90");
    const SDL_Rect b = ui::StatusLook().button_rect;
    // Prints the centre of the button within the window, so that the test outside knows where to
    // click.
    Say("button " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2));
    bool quit = false;
    WaitForCancel(&quit);
    Say(quit ? "quit" : "cancelled");
    // A second cancel asks nothing and changes no text, so the rising request count is the only
    // sign that it arrived.
    const unsigned before = ui::StatusLook().cancel_requests;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ui::StatusLook().cancel_requests == before && std::chrono::steady_clock::now() < end) {
      StatusCheck();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Say("second cancel");
    StatusSet("Finished");
    Say("closing");
    StatusClose(1);
  } else if (what == "wait") {
    StatusOpen("Job", "second line", nullptr);
    StatusSet("All 100%");
    StatusClose(1);
  } else if (what == "overwrite" && argc > 2) {
    Say("overwrite " + std::to_string(overwrite(argv[2], 0)));
  } else if (what == "dialog-done") {
    TOVDialogTemplate("Batch", "Starting");
    // The fifth argument 0 holds the dialog open after the zero result; the next call passes 1, so
    // its dialog closes without input.
    Say("result " + std::to_string(TOVDialogInit(nullptr, &owner, 0, 1, 0, AskThenDone, OnCommand)));
    Say("closed by itself " + std::to_string(TOVDialogInit(nullptr, &owner, 0, 1, 1, Quick, OnCommand)));
  } else if (what == "dialog-stop") {
    TOVDialogTemplate("Batch", "Starting");
    // The worker's 9 is not zero, so this dialog closes by itself although the fifth argument is
    // 0.
    Say("result " + std::to_string(TOVDialogInit(nullptr, &owner, 0, 1, 0, UntilStopped, OnCommand)));
  } else if (what == "ask-styles") {
    TOVDialogTemplate("Styles", nullptr);
    Say("style32 " + std::to_string(TOVDialogAsk("Three buttons?", 32)));
    Say("style1 " + std::to_string(TOVDialogAsk("Two buttons?", 1)));
  } else {
    return 2;
  }
  Say("end");
  return 0;
}
