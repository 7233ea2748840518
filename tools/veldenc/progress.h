// The encoder's progress line on a terminal.
#pragma once
#include <cstdint>
#include <string>

#include "tools/common/tool_common.h"

// One line of progress after `done` frames in `seconds`. With a known `total` (non-zero): a
// bar `bar_width` characters wide, frames done / total, percent, frames a second and the time
// left, e.g. "[######......]  45/90  50%  30.0 fps  ETA 0:02"; a total found too small is
// taken as the frames done. Without one: the count and the speed, "frame 45  30.0 fps".
std::string ProgressLine(uint64_t done, uint64_t total, double seconds, int bar_width = 24);

using tools::ProgressClock;
