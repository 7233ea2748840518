#include "tests/tools/tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tooltest {

const std::string kVeldtool = VELDTOOL_PATH, kVeldenc = VELDENC_PATH, kVeldbind = VELDBIND_PATH,
                  kVeldplay = VELDPLAY_PATH;

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

ToolResult RunTool(const std::string& command) {
  const std::string base = std::filesystem::temp_directory_path().string() + "/tooltest_" + std::to_string(::getpid());
  const std::string out = base + ".out", err = base + ".err";
  const int status = std::system((command + " </dev/null >" + out + " 2>" + err).c_str());
  ToolResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFileText(out);
  r.err = ReadFileText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace tooltest
