// Running the tools from tests: a shell command line with no terminal on standard input (so
// that no question can wait for an answer), its exit code and both outputs.
#pragma once
#include <string>

namespace tooltest {

struct ToolResult {
  int exit_code = -1;
  std::string out, err;
};

// Runs `command` through the shell with standard input from /dev/null.
ToolResult RunTool(const std::string& command);

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

extern const std::string kVeldtool, kVeldenc, kVeldbind, kVeldplay;

}  // namespace tooltest
