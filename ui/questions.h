// Routes the utility library's questions and messages (the "overwrite?" question, the
// same-file message) through the status window and the worker dialog.
#pragma once

namespace ui {
void InstallQuestionHandlers();
}  // namespace ui
