/*
 * Runs a command line through the shell, waits for it to end and returns its exit code and both
 * outputs, which pass through two temporary files.
 */
#include "tests/tools/tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_files.h"

namespace tooltest {

const std::string kVeldtool = VELDTOOL_PATH, kVeldenc = VELDENC_PATH, kVeldbind = VELDBIND_PATH,
                  kVeldplay = VELDPLAY_PATH;

std::string ReadFileText(const std::string& path) { return testsupport::ReadBytes(path); }

void WriteFileText(const std::string& path, const std::string& text) { testsupport::WriteBytes(path, text); }

ToolResult RunTool(const std::string& command) {
  // The process id keeps test programs running side by side apart; calls within one process reuse
  // the names.
  const std::string base = (testsupport::TempRoot() / ("tooltest_" + std::to_string(::getpid()))).string();
  const std::string out = base + ".out", err = base + ".err";
  // In a list such as `cd X && tool` the redirections apply to the last command only.
  const int status = std::system((command + " </dev/null >" + out + " 2>" + err).c_str());
  ToolResult r;
  // -1 stands for a shell that did not exit normally.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFileText(out);
  r.err = ReadFileText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace tooltest
