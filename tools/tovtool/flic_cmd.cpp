// tovtool flic FILE -o OUT.raw: every frame of a Flic once from the first, as the reader
// delivers them: the 768-byte palette (red, green, blue), then pitch x padded height bytes.
#include "tools/tovtool/flic_cmd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tovutil_flic.h"

namespace {

const char kFlicUsage[] =
    "usage: tovtool flic FILE -o OUT.raw\n"
    "Writes every frame of the Flic animation FILE once, from the first: the 768-byte palette\n"
    "(red, green, blue), then pitch x padded height bytes of pixels, frame after frame.\n"
    "Exit codes: 0 written, 1 the Flic could not be read or OUT not written, 2 usage error.\n";

}  // namespace

int RunFlicCommand(int argc, char** argv) {
  std::string input, output;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kFlicUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-' || !input.empty()) {
      std::fputs(kFlicUsage, stderr);
      return 2;
    } else {
      input = argv[i];
    }
  }
  if (input.empty() || output.empty()) {
    std::fputs(kFlicUsage, stderr);
    return 2;
  }
  const int32_t frames = FlicDumpRaw(input.c_str(), output.c_str());
  if (frames < 0) {
    std::fprintf(stderr, "tovtool: %s: not a readable Flic animation, or %s could not be written\n", input.c_str(),
                 output.c_str());
    return 1;
  }
  std::printf("frames: %d\n", frames);
  return 0;
}
