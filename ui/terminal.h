// The terminal form of the progress and message windows: a status line redrawn in place on
// stderr, questions read from standard input, and Ctrl-C as a cancel request.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ui::term {

// Progress carried by a status text: a percentage ("45%") or a count ("12 of 90", "12/90").
bool FindProgress(std::string_view text, double* fraction);
// The line drawn for a status text in `width` columns: with progress a bar and the percent
// first ("[#####.......]  45%  text"); control characters become spaces; cut to fit.
std::string StatusLine(std::string_view text, int width);

// Draws the status line: in place when stderr is a terminal, else as a line of its own
// whenever the text changes (at most once a second, apart from the first).
void ShowLine(std::string_view text);
// Ends a drawn status line, so that the next output starts on a fresh line.
void EndLine();
// A line of its own on stderr.
void Print(std::string_view text);

// Asks on the terminal and returns the index of the chosen label (first letters or whole
// words, any case; an empty reply gives default_index). Without an attended terminal the
// default is taken and said. -1 when Ctrl-C interrupted the question.
int Ask(std::string_view question, const std::vector<std::string>& labels, int default_index);
// Waits for Enter on an attended terminal; false at once without one, or on Ctrl-C.
bool WaitForEnter(std::string_view prompt);

// Ctrl-C handling while a window (or its terminal form) is open; nested calls count.
void CatchInterrupt(bool on);
// Ctrl-C presses not yet handled; resets the count.
int TakeInterrupts();
// Once the job is cancelled, another Ctrl-C ends the process the usual way.
void SetCancelled(bool cancelled);

}  // namespace ui::term

namespace ui::term {
// Counts a Ctrl-C press that a question consumed, so that it is handled later.
void RequestInterrupt();
}  // namespace ui::term
