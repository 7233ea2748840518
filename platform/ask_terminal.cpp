// Questions on the terminal and messages on stderr, replaceable by the UI layer.
#include "platform/ask.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace veld::platform {

namespace {

// Callers copy the whole struct under g_lock, so a handler is always paired with the user pointer
// that was set along with it.
struct Handlers {
  AskHandler ask = nullptr;
  void* ask_user = nullptr;
  AskHandler ask_box = nullptr;
  void* ask_box_user = nullptr;
  MessageHandler message = nullptr;
  void* message_user = nullptr;
};

std::mutex g_lock;
Handlers g_handlers;

// Partial writes continue from where they stopped and interrupted ones are retried; any other
// failure silently drops the rest of the text.
void Put(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

std::string Heading(const char* title) {
  return title && *title ? std::string(title) + ": " : std::string();
}

// Reads one line within the deadline. False on timeout, end of input or error.
bool ReadLine(int fd, int timeout_ms, std::string* line) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  line->clear();
  for (;;) {
    // The time left is worked out anew on each pass, so signals and slow typing do not stretch the
    // deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char c;
    // Reads one byte at a time, so nothing after the newline is taken from fd.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    // Longer input is still read up to its newline but not stored, so its tail cannot answer the
    // next try.
    if (line->size() < 64) line->push_back(c);
  }
}

// Only s is folded to lower case, so word must be lower case already: "YES" matches "yes", while
// "ye" fails on length.
bool Lower(const std::string& s, const char* word) {
  if (s.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

bool AskOnTerminal(int in_fd, int out_fd, const char* title, const char* text, bool default_no,
                   int timeout_ms) {
  const std::string question = Heading(title) + (text ? text : "");
  if (!isatty(in_fd)) {
    Put(out_fd, question + " No (no terminal to answer on).\n");
    return false;
  }
  for (int tries = 0; tries < 3; ++tries) {
    Put(out_fd, question + (default_no ? " [y/N] " : " [Y/n] "));
    std::string answer;
    if (!ReadLine(in_fd, timeout_ms, &answer)) {
      Put(out_fd, "\nNo answer; taking No.\n");
      return false;
    }
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    while (!answer.empty() && answer.front() == ' ') answer.erase(answer.begin());
    // Spaces and a carriage return were stripped above, so a reply of blanks counts as empty and
    // takes the default.
    if (answer.empty()) return !default_no;
    if (Lower(answer, "y") || Lower(answer, "yes")) return true;
    if (Lower(answer, "n") || Lower(answer, "no")) return false;
  }
  // Three replies that were neither yes nor no end in No, even where an empty reply would have
  // meant Yes.
  Put(out_fd, "No clear answer; taking No.\n");
  return false;
}

void SetAskHandler(AskHandler handler, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_handlers.ask = handler;
  g_handlers.ask_user = handler ? user : nullptr;
}

void SetAskBoxHandler(AskHandler handler, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_handlers.ask_box = handler;
  g_handlers.ask_box_user = handler ? user : nullptr;
}

void SetMessageHandler(MessageHandler handler, void* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_handlers.message = handler;
  g_handlers.message_user = handler ? user : nullptr;
}

bool AskYesNo(const char* title, const char* text, bool default_no) {
  Handlers h;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The handler runs after the lock is released, so it may install handlers or ask again without
    // deadlocking on g_lock. A call under way keeps its copied pair, so the user pointer must
    // outlive it.
    h = g_handlers;
  }
  if (h.ask) return h.ask(title, text, default_no, h.ask_user);
  return AskOnTerminal(STDIN_FILENO, STDERR_FILENO, title, text, default_no, kAskTimeoutMs);
}

bool AskYesNoBox(const char* title, const char* text, bool default_no) {
  Handlers h;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    h = g_handlers;
  }
  if (h.ask_box) return h.ask_box(title, text, default_no, h.ask_box_user);
  // g_lock is already released here, as it must be, because AskYesNo locks it again.
  return AskYesNo(title, text, default_no);
}

void ShowMessage(const char* title, const char* text, bool error) {
  Handlers h;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    h = g_handlers;
  }
  if (h.message) {
    h.message(title, text, error, h.message_user);
    return;
  }
  Put(STDERR_FILENO, Heading(title) + (text ? text : "") + "\n");
}

}  // namespace veld::platform
