// tovtool tumbler MOVIE --out PREFIX [--steps S]: the decode records of a Tumbler movie.
#include "tools/tovtool/tumbler_cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tovutil_tumbler.h"

namespace {

// Printed to stdout for --help, to stderr when the arguments are wrong.
const char kTumblerUsage[] =
    "usage: tovtool tumbler MOVIE --out PREFIX [--steps S]\n"
    "Decodes S frames of the Tumbler movie (default: its frame count; past the last frame it\n"
    "wraps) into a zeroed picture of width x output height bytes. Each step appends the palette\n"
    "in force (256 x red, green, blue) and the picture to PREFIX.frames, and the sound each\n"
    "track decodes to PREFIX_tT.snd (T the track, 0-6).\n"
    "Exit codes: 0 written, 1 the movie could not be read or the output not written, 2 usage error.\n";

}  // namespace

int RunTumblerCommand(int argc, char** argv) {
  std::string input, prefix;
  // Stays 0 when --steps is not given. A value from the command line must be at least 1, so 0 is
  // free to ask TumblerDumpRecords for its default.
  long steps = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kTumblerUsage, stdout);
      return 0;
    }
    // --out or --steps as the last argument has no value and falls through to the usage error
    // below.
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      prefix = argv[++i];
    } else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) {
      char* end = nullptr;
      steps = std::strtol(argv[++i], &end, 10);
      // Rejects an empty value, trailing text ("12x" leaves end at the x) and anything outside 1
      // to 0x7FFFFFFF. The upper bound lets the later cast to int32_t keep the value.
      if (!*argv[i] || *end || steps < 1 || steps > 0x7FFFFFFF) {
        std::fprintf(stderr, "tovtool: --steps needs a whole number from 1\n");
        return 2;
      }
    } else if (argv[i][0] == '-' || !input.empty()) {
      std::fputs(kTumblerUsage, stderr);
      return 2;
    } else {
      input = argv[i];
    }
  }
  if (input.empty() || prefix.empty()) {
    std::fputs(kTumblerUsage, stderr);
    return 2;
  }
  // Does the reading and writing. A negative result is a failure, of the movie or of the output,
  // which the message cannot tell apart; otherwise it is the number of steps done.
  const int32_t done = TumblerDumpRecords(input.c_str(), prefix.c_str(), int32_t(steps));
  if (done < 0) {
    std::fprintf(stderr, "tovtool: %s: not a readable Tumbler movie, or %s.* could not be written\n", input.c_str(),
                 prefix.c_str());
    return 1;
  }
  std::printf("steps: %d\n", done);
  return 0;
}
