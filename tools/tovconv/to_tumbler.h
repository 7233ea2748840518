// tovconv's Tumbler output: 8-bit frames with their palettes through the Tumbler movie
// writer, sound through the compressed sound writer.
#pragma once
#include "tools/tovconv/options.h"
#include "tools/tovconv/progress.h"

namespace tovconv {

// 0 written; 1 failed or cancelled (nothing of the output left).
int ToTumbler(const Options& o, Progress& progress);

}  // namespace tovconv
