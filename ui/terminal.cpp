// Terminal output and questions. All output goes through one lock so that a worker thread's
// question and the dialog thread's status line never interleave.
#include "ui/terminal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/mode.h"

namespace ui::term {
namespace {

std::recursive_mutex g_lock;
bool g_line_drawn = false;        // a status line without its newline is on the terminal
std::string g_last_printed;       // last status line printed when stderr is no terminal
std::chrono::steady_clock::time_point g_last_time;

std::atomic<int> g_interrupts{0};
std::atomic<bool> g_cancelled{false};
std::atomic<int> g_reading{0};  // a question or a wait is reading the terminal
int g_catch_depth = 0;
struct sigaction g_old_action;

void Put(std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

int Columns() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col;
  return 80;
}

// Parses an unsigned decimal number at text[i]; advances i.
bool Number(std::string_view text, size_t* i, double* value) {
  size_t j = *i;
  double v = 0;
  bool digits = false;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
    v = v * 10 + (text[j] - '0');
    ++j;
    digits = true;
  }
  if (digits && j + 1 < text.size() && text[j] == '.' && text[j + 1] >= '0' && text[j + 1] <= '9') {
    double scale = 0.1;
    for (++j; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j, scale /= 10) v += (text[j] - '0') * scale;
  }
  if (!digits) return false;
  *i = j;
  *value = v;
  return true;
}

size_t SkipSpaces(std::string_view text, size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

void OnInterrupt(int) {
  // A cancelled job that is still running, or one that never looks at its requests, is
  // ended the usual way by a further Ctrl-C.
  if (g_reading.load() == 0 && (g_cancelled.load() || g_interrupts.load() >= 2)) {
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    return;
  }
  g_interrupts.fetch_add(1);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

enum class Read { kLine, kInterrupted, kEnd };

// One line from standard input; Ctrl-C (which interrupts poll) ends the wait.
Read ReadLine(std::string* line, int interrupts_before) {
  struct Reading {
    Reading() { ++g_reading; }
    ~Reading() { --g_reading; }
  } reading;
  line->clear();
  for (;;) {
    if (g_interrupts.load() > interrupts_before) return Read::kInterrupted;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, 200);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Read::kEnd;
    if (r == 0) continue;
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Read::kEnd;
    if (c == '\n') return Read::kLine;
    if (line->size() < 80) line->push_back(c);
  }
}

}  // namespace

bool FindProgress(std::string_view text, double* fraction) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || (i > 0 && ((text[i - 1] >= '0' && text[i - 1] <= '9') || text[i - 1] == '.')))
      continue;
    size_t j = i;
    double a = 0, b = 0;
    if (!Number(text, &j, &a)) continue;
    size_t k = SkipSpaces(text, j);
    if (k < text.size() && text[k] == '%') {
      *fraction = a > 100 ? 1.0 : a / 100;
      return true;
    }
    size_t after = k;
    if (k < text.size() && text[k] == '/') {
      after = k + 1;
    } else if (k > j && text.substr(k, 3) == "of ") {
      after = k + 2;
    } else {
      continue;
    }
    after = SkipSpaces(text, after);
    if (Number(text, &after, &b) && b > 0) {
      *fraction = a >= b ? 1.0 : a / b;
      return true;
    }
  }
  return false;
}

std::string StatusLine(std::string_view text, int width) {
  std::string clean(text);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  std::string line;
  double f = 0;
  if (FindProgress(clean, &f)) {
    const int bar = 20;
    const int filled = static_cast<int>(f * bar);
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3d%%  ", static_cast<int>(f * 100));
    line = "[" + std::string(size_t(filled), '#') + std::string(size_t(bar - filled), '.') + percent;
  }
  line += clean;
  // One column is kept free so that the cursor never wraps to a new line.
  const size_t room = width > 1 ? size_t(width - 1) : 1;
  size_t columns = 0, cut = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (columns == room) {
      cut = i;
      break;
    }
    ++columns;
  }
  if (cut < line.size()) {
    // Cut at a character boundary, leaving room for the ellipsis.
    size_t keep = 0, seen = 0;
    for (size_t i = 0; i < cut; ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
      if (seen + 3 >= room) break;
      ++seen;
      keep = i + 1;
      while (keep < cut && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) ++keep;
    }
    line = line.substr(0, keep) + "...";
  }
  return line;
}

void ShowLine(std::string_view text) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (isatty(STDERR_FILENO) == 1) {
    Put("\r" + StatusLine(text, Columns()) + "\x1b[K");
    g_line_drawn = true;
    return;
  }
  const std::string line = StatusLine(text, 200);
  const auto now = std::chrono::steady_clock::now();
  if (line == g_last_printed || (!g_last_printed.empty() && now - g_last_time < std::chrono::seconds(1))) return;
  g_last_printed = line;
  g_last_time = now;
  Put(line + "\n");
}

void EndLine() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (g_line_drawn) Put("\n");
  g_line_drawn = false;
  g_last_printed.clear();
}

void Print(std::string_view text) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  EndLine();
  Put(std::string(text) + "\n");
}

int Ask(std::string_view question, const std::vector<std::string>& labels, int default_index) {
  if (labels.empty()) return -1;
  if (default_index < 0 || default_index >= int(labels.size())) default_index = 0;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  EndLine();
  if (!TerminalAttended()) {
    Put(std::string(question) + " " + labels[size_t(default_index)] + " (no terminal to answer on).\n");
    return default_index;
  }
  std::string keys = " [";
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) keys += '/';
    const char k = labels[i][0];
    keys += int(i) == default_index ? char(k & ~0x20) : char(k | 0x20);
  }
  keys += "] ";
  for (int tries = 0;; ++tries) {
    // Counted before the question shows, so a Ctrl-C typed the moment it appears answers it.
    const int interrupts_before = g_interrupts.load();
    Put(std::string(question) + keys);
    std::string answer;
    const Read r = ReadLine(&answer, interrupts_before);
    if (r == Read::kInterrupted) {
      Put("\n");
      return -1;
    }
    if (r == Read::kEnd) {
      Put("\n" + labels[size_t(default_index)] + " (input ended).\n");
      return default_index;
    }
    answer = Lower(Trim(answer));
    if (answer.empty()) return default_index;
    for (size_t i = 0; i < labels.size(); ++i) {
      const std::string word = Lower(labels[i]);
      if (answer == word || answer == word.substr(0, 1)) return int(i);
    }
    if (tries >= 4) {
      Put(labels[size_t(default_index)] + " (no clear answer).\n");
      return default_index;
    }
  }
}

bool WaitForEnter(std::string_view prompt) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  EndLine();
  if (!TerminalAttended()) return false;
  const int interrupts_before = g_interrupts.load();
  Put(prompt);
  std::string line;
  const Read r = ReadLine(&line, interrupts_before);
  if (r != Read::kLine) Put("\n");
  return r == Read::kLine;
}

void CatchInterrupt(bool on) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (on) {
    if (g_catch_depth++ > 0) return;
    g_interrupts = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the job's own reads and writes carry on; poll still wakes
    sigaction(SIGINT, &action, &g_old_action);
  } else {
    if (g_catch_depth == 0 || --g_catch_depth > 0) return;
    sigaction(SIGINT, &g_old_action, nullptr);
    g_interrupts = 0;
  }
}

void RequestInterrupt() { g_interrupts.fetch_add(1); }

int TakeInterrupts() { return g_interrupts.exchange(0); }

void SetCancelled(bool cancelled) { g_cancelled = cancelled; }

}  // namespace ui::term
