/*
 * Draws the progress of a conversion through the status library and gathers cancel requests from
 * it or from SIGINT and SIGTERM. The constructor picks between them: signal handlers are installed
 * only when no display is open. Handler and callback merely set process-wide flags, which are not
 * reset here, so the work stops only if the caller keeps polling Cancelled().
 */
#include "tools/tovconv/progress.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "include/tovutil_status.h"
#include "tools/common/tool_common.h"

namespace tovconv {
namespace {

volatile std::sig_atomic_t g_signalled = 0;
bool g_cancelled = false;

void OnSignal(int) { g_signalled = 1; }
void OnCancel() { g_cancelled = true; }

}  // namespace

std::string ProgressText(uint64_t done, uint64_t total, double seconds, const char* unit) {
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  const std::string u = unit;
  const bool frames = u.size() >= 4 && u.compare(u.size() - 4, 4, "rame") == 0;
  char b[200];
  if (total == 0) {
    std::snprintf(b, sizeof b, "%s %llu, %.1f %s a second", unit, (unsigned long long)done, rate,
                  frames ? "frames" : "kB");
    return b;
  }
  // Raising total keeps total - done from wrapping below zero and the percentage at 100 or less.
  if (done > total) total = done;
  std::string left = "--:--";
  // The 0.999 rounds the time up: 48 frames at 35.2 a second take 1.36 s, shown as 2.
  if (done == total) left = tools::ProgressClock(0);
  else if (rate > 0) left = tools::ProgressClock(uint64_t(double(total - done) / rate + 0.999));
  std::snprintf(b, sizeof b, "%s %llu of %llu (%u%%), %.1f %s a second, %s left", unit, (unsigned long long)done,
                (unsigned long long)total, unsigned(done * 100 / total), rate, frames ? "frames" : "kB", left.c_str());
  return b;
}

Progress::Progress(bool shown, bool window, const std::string& title, const std::string& second_line)
    : shown_(shown), window_(window), start_(std::chrono::steady_clock::now()), stage_start_(start_) {
  if (shown_) {
    // The terminal form unless the window was asked for, also where a display exists.
    ::setenv("TOVUTIL_UI", window ? "window" : "terminal", 1);
    StatusInit(nullptr, nullptr, 1);
    open_ = StatusOpen(title.c_str(), second_line.c_str(), OnCancel) != 0;
    shown_ = open_;
  }
  if (!open_) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }
}

Progress::~Progress() {
  if (open_) StatusClose(0);
}

double Progress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Update(uint64_t done, uint64_t total, const char* unit) {
  if (!open_) return;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - stage_start_).count();
  // The last step is drawn even within the 0.1 s limit, so the line ends complete; a negative
  // drawn_at_ lets the next update through at once.
  if (drawn_at_ >= 0 && s - drawn_at_ < 0.1 && done != total) return;
  drawn_at_ = s;
  StatusSet(ProgressText(done, total, s, unit).c_str());
}

void Progress::StartStage() {
  stage_start_ = std::chrono::steady_clock::now();
  // drawn_at_ is on the stage's clock: left at 30 from a long stage, it would hold back redraws
  // for the new stage's first 30 s.
  drawn_at_ = -1;
}

bool Progress::Cancelled() {
  if (open_ && StatusCheck()) g_cancelled = true;
  return g_cancelled || g_signalled;
}

void Progress::Note(const std::string& text) {
  // Below the terminal form's line, which is redrawn in place on stderr.
  std::fprintf(stderr, "%s%s\n", open_ && !window_ && ::isatty(2) ? "\r\x1b[K" : "", text.c_str());
  drawn_at_ = -1;
}

}  // namespace tovconv
