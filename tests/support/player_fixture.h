// Shared helpers of the player's end-to-end tests: test folders, generated movies and
// runs of the real program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace veldplay_test {

// A fresh folder for one test (removed by the destructor).
struct TestDir {
  std::string path;
  explicit TestDir(const std::string& name);
  ~TestDir();
  std::string operator/(const std::string& file) const { return path + "/" + file; }
};

// Writes a small movie of moving colours: `frames` frames of w x h at rate/1 frames per
// second, with a tone track when `tone` is set. Returns false when it cannot be made.
bool WriteTestMovie(const std::string& path, int32_t w, int32_t h, int32_t frames, uint32_t rate,
                    bool tone = false);

struct RunResult {
  int exit_code = -1;
  std::string out, err;
  uint32_t millis = 0;
};

// Runs a program with the arguments (headless SDL drivers) and waits for it, killing it
// after `timeout_ms`.
// `env` adds or replaces environment variables ("NAME=value").
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     uint32_t timeout_ms = 60000, const std::vector<std::string>& env = {});

bool CopyFile(const std::string& from, const std::string& to);

}  // namespace veldplay_test
