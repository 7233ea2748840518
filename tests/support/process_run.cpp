/*
 * Gives a test a folder of its own and runs programs as child processes with captured output. A
 * run merges the environment, spawns the child with its output and error on two pipes, drains both
 * in one loop under a deadline, and only then collects the exit status. Draining both together
 * matters, because a child blocked on a full pipe would never finish.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/player_fixture.h"

extern char** environ;

namespace veldplay_test {

namespace fs = std::filesystem;

TestDir::TestDir(const std::string& name) {
  const char* tmp = std::getenv("VELD_TEST_TMP");
  fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
  // The process id keeps test processes running side by side apart; within one process a second
  // use of the name wipes the first folder.
  path = (base / (name + "_" + std::to_string(::getpid()))).string();
  fs::remove_all(path);
  fs::create_directories(path);
}

TestDir::~TestDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  ::chmod(to.c_str(), 0755);
  return true;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, uint32_t timeout_ms,
                     const std::vector<std::string>& env) {
  RunResult r;
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the child from inheriting these descriptors; the dup2 copies at 1 and 2
  // stay open in it.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<std::string> argv_s = {program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  // The key keeps its equals sign, so A=1 gives A= and cannot match AB=1.
  auto key = [](const std::string& v) { return v.substr(0, v.find('=') + 1); };
  for (const std::string& v : env) {
    auto same = std::find_if(env_s.begin(), env_s.end(), [&](const std::string& mine) { return key(mine) == key(v); });
    if (same != env_s.end())
      *same = v;
    else
      env_s.push_back(v);
  }
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const std::string& mine : env_s) replaced = replaced || v.substr(0, v.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
    if (!replaced) env_s.push_back(v);
  }
  // Pointers are taken only once env_s is complete, since a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return r;
  }
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  bool killed = false;
  while (open_count > 0) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (!killed && elapsed > static_cast<long>(timeout_ms)) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    // Waking every 100 ms lets the deadline be checked while the child is silent.
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll ignores a negative descriptor, so a finished pipe drops out while the other is read
        // on.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.millis = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // A child ended by a signal gives 128 plus its number: SIGKILL, 9, after a timeout gives 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace veldplay_test
