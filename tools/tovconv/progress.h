// tovconv's progress: the status window's terminal form (a line redrawn on stderr, Ctrl-C
// asking whether to cancel) or, with --window, the status window itself. Without either a
// cancel request still comes from SIGINT or SIGTERM, so that nothing half-written stays.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace tovconv {

class Progress {
 public:
  // shown: a progress line on the terminal or the window; otherwise only cancel requests.
  Progress(bool shown, bool window, const std::string& title, const std::string& second_line);
  ~Progress();
  // `done` of `total` (0: unknown) frames (a unit ending in "rame"), or kB of another
  // unit; redrawn at most ten times a second and at the end.
  void Update(uint64_t done, uint64_t total, const char* unit = "Frame");
  // A new stage of the work: the rate and the time left count from here.
  void StartStage();
  bool Cancelled();
  // Seconds since the start.
  double Seconds() const;
  bool Shown() const { return shown_; }
  // Prints a line of its own below the progress line.
  void Note(const std::string& text);

 private:
  bool shown_ = false;
  bool open_ = false;
  bool window_ = false;
  std::chrono::steady_clock::time_point start_, stage_start_;
  double drawn_at_ = -1;
};

// A line of progress: "Frame 12 of 60 (20%), 35.2 frames a second, 0:02 left".
std::string ProgressText(uint64_t done, uint64_t total, double seconds, const char* unit);

}  // namespace tovconv
