// veldtool seek: one frame, reached by seeking rather than by decoding from the start, as
// a PNG picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/veldtool/command.h"
#include "tools/veldtool/frame_output.h"
#include "veld/seek/veld_seek.h"
#include "veld/timing/timing.h"

namespace {

// Turns the command line into one seek, one decode and one PNG file. RunSeek checks all arguments
// before it opens the movie, then seeks, decodes and writes in that order, since the writer
// converts whatever frame was decoded last. Bad arguments return 2 through Usage, failures at work
// return 1 through Fail.
int Usage() {
  std::fprintf(stderr, "usage: veldtool seek FILE N --png OUT.png [--alpha]\n");
  return 2;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool seek: %s\n", text.c_str());
  return 1;
}

int RunSeek(int argc, char** argv) {
  const char* file = nullptr;
  const char* pngPath = nullptr;
  long target = -1;
  bool alpha = false;
  for (int i = 1; i < argc; ++i) {
    // A --png with nothing after it fails this test and ends in Usage. Of the plain arguments, the
    // first is the file and the second the frame number.
    if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      pngPath = argv[++i];
    } else if (!std::strcmp(argv[i], "--alpha")) {
      alpha = true;
    } else if (argv[i][0] != '-' && !file) {
      file = argv[i];
    } else if (argv[i][0] != '-' && target < 0) {
      char* end;
      target = std::strtol(argv[i], &end, 10);
      // Trailing text such as "12x" is refused, and the upper bound keeps the later cast to
      // int32_t exact.
      if (*end || target < 1 || target > 0x7FFFFFFF) return Usage();
    } else {
      return Usage();
    }
  }
  if (!file || target < 1 || !pngPath) return Usage();

  // WriteFramePng chooses RGB or RGBA from the movie's flags, so alpha has to be requested at
  // opening.
  VeldMovie* movie = VeldOpen(file, VELD_OPEN_NO_BG_READ | (alpha ? VELD_OPEN_WITH_ALPHA : 0u));
  if (!movie) return Fail(std::string(file) + ": " + VeldLastError());
  // The seek clamps to the last frame; say so rather than pass it off as the frame asked for.
  if (static_cast<unsigned long>(target) > movie->FrameCount) {
    std::fprintf(stderr, "veldtool seek: the movie has %u frames; showing frame %u\n", movie->FrameCount,
                 movie->FrameCount);
  }
  VeldSeekFrame(movie, static_cast<int32_t>(target), 0);
  // From here on failures set rc instead of returning, so that VeldClose runs on every path.
  int rc = 0;
  std::string error;
  if (VeldDecodeFrame(movie) != 0) {
    rc = Fail("frame " + std::to_string(movie->CurrentFrame) + " cannot be read");
  } else if (!veldtool::WriteFramePng(movie, pngPath, &error)) {
    rc = Fail(error);
  } else {
    std::printf("%s: frame %d of %u, %dx%d\n", pngPath, movie->CurrentFrame, movie->FrameCount, movie->OutWidth,
                movie->OutHeight);
  }
  VeldClose(movie);
  return rc;
}

}  // namespace

VELDTOOL_COMMAND(seek, "seek FILE N --png OUT.png [--alpha]   frame N (from 1) as a picture", RunSeek);
