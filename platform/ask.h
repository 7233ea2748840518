// Yes/no questions and messages to the user. The status window installs its own handlers
// once it exists; until then questions go to the terminal and messages to stderr.
#pragma once

namespace veld::platform {

// Answers true for Yes. default_no chooses the answer for an empty reply.
using AskHandler = bool (*)(const char* title, const char* text, bool default_no, void* user);
using MessageHandler = void (*)(const char* title, const char* text, bool error, void* user);

// A null handler restores the built-in one.
void SetAskHandler(AskHandler handler, void* user);
void SetMessageHandler(MessageHandler handler, void* user);

bool AskYesNo(const char* title, const char* text, bool default_no);

// The same question in a message box of its own (beside a worker dialog rather than in the
// status window). Goes to the plain handler while no box handler is installed.
void SetAskBoxHandler(AskHandler handler, void* user);
bool AskYesNoBox(const char* title, const char* text, bool default_no);
void ShowMessage(const char* title, const char* text, bool error);

// The built-in question: when in_fd is a terminal, writes the question to out_fd and reads
// one line from in_fd (y/yes or n/no, any case; empty gives the default). When in_fd is no
// terminal, or no answer comes within timeout_ms or the input ends, the answer is No and a
// line on out_fd says so. Never waits longer than timeout_ms.
bool AskOnTerminal(int in_fd, int out_fd, const char* title, const char* text, bool default_no,
                   int timeout_ms);

constexpr int kAskTimeoutMs = 120000;

}  // namespace veld::platform
