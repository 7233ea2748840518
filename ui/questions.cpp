#include "ui/questions.h"

#include "include/tovutil_status.h"
#include "platform/ask.h"
#include "ui/box.h"

namespace ui {
namespace {

// The status window's question (its title, its text line and the answer appended).
bool AskInStatus(const char*, const char* text, bool default_no, void*) {
  return StatusAsk(text, default_no ? 1 : 0) == 1;
}

// A Yes/No box beside the worker dialog, titled with the dialog's caption. Style 0: Yes and
// No with No as the default.
bool AskInBox(const char*, const char* text, bool default_no, void*) {
  return TOVDialogAsk(text, default_no ? 0 : 1) == 1;
}

void MessageInStatus(const char*, const char* text, bool error, void*) { StatusMessage(text, error ? 1 : 0); }

}  // namespace

void InstallQuestionHandlers() {
  veld::platform::SetAskHandler(AskInStatus, nullptr);
  veld::platform::SetAskBoxHandler(AskInBox, nullptr);
  veld::platform::SetMessageHandler(MessageInStatus, nullptr);
}

}  // namespace ui
