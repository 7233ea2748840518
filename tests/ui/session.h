// A child process on a pseudo-terminal: what it writes can be waited for, and typing
// (Ctrl-C included) goes to it as from a keyboard.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <vector>

namespace uitest {

class Session {
 public:
  // Runs UI_DRIVER with the arguments, the environment changed by `env` ("NAME=value").
  Session(const std::vector<std::string>& args, const std::vector<std::string>& env, bool stdin_terminal = true) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      if (!stdin_terminal) {
        const int null = open("/dev/null", 0);
        dup2(null, 0);
      }
      std::vector<char*> argv{const_cast<char*>(UI_DRIVER)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(UI_DRIVER, argv.data());
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return pid_ > 0; }

  // True once `text` appears after what earlier waits consumed; gives up after `seconds`
  // (generous: a loaded machine may take seconds to start a program).
  bool WaitFor(const std::string& text, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const size_t at = out_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !ReadSome(int(left))) return false;
    }
  }
  void Type(const std::string& text) {
    if (write(master_, text.data(), text.size()) < 0) return;
  }
  // The exit status after the child ends (-1 when it does not end in time).
  int Exit(int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      ReadSome(50);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        while (ReadSome(50)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  // Everything the child has written so far (read now, so failures show it all).
  const std::string& Output() {
    while (ReadSome(0)) {
    }
    return out_;
  }

 private:
  bool ReadSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[512];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, size_t(n));
    return true;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string out_;
  size_t seen_ = 0;
};

}  // namespace uitest
