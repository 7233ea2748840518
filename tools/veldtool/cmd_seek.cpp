// veldtool seek: one frame, reached by seeking rather than by decoding from the start, as
// a PNG picture.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/common/tool_common.h"
#include "tools/veldtool/command.h"
#include "tools/veldtool/frame_output.h"
#include "tools/veldtool/movie_source.h"
#include "veld/seek/veld_seek.h"
#include "veld/timing/timing.h"

namespace {

// Writes one frame of a movie as a PNG picture. RunSeek reads the arguments, opens the movie,
// checks that it can supply the picture, prepares the output path, and only then seeks, decodes
// and writes. The decoded frame stays inside the movie, where WriteFramePng picks it up, so the
// seek, the decode and the write must keep that order. Wrong usage returns 2, a failure after a
// message returns 1, and success or a request for help returns 0.
int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: veldtool seek FILE N --png OUT.png [--alpha] [-y]\n"
               "  N            the frame, from 1 (0 is taken as 1; past the end: the last frame)\n"
               "  --png OUT    the picture, a PNG file (its folder is made when missing)\n"
               "  --alpha      RGBA with the alpha plane (refused for a movie without one)\n"
               "  -y, --force  replace an existing picture without asking\n");
  return out == stderr ? 2 : 0;
}

// Gives back the exit status, so that a caller can report and return in one statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool seek: %s\n", text.c_str());
  return 1;
}

int RunSeek(int argc, char** argv) {
  const char* file = nullptr;
  const char* png_path = nullptr;
  // -1 means that no frame number was given yet; 0 cannot serve for that, as it is a number the
  // user may type.
  long target = -1;
  bool alpha = false, force = false;
  for (int i = 1; i < argc; ++i) {
    // A --png without a value after it fails this test, matches no later branch because of its
    // dash, and ends in the usage text.
    if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      png_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--alpha")) {
      alpha = true;
    } else if (!std::strcmp(argv[i], "-y") || !std::strcmp(argv[i], "--force")) {
      force = true;
    } else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      return Usage(stdout);
    } else if (argv[i][0] != '-' && !file) {
      // The first argument without a dash is the file and the second the frame number; a third
      // finds both taken and ends in the usage text.
      file = argv[i];
    } else if (argv[i][0] != '-' && target < 0) {
      uint64_t n = 0;
      // The upper limit is the largest int32_t, so the cast in the seek call below loses nothing.
      if (!tools::ParseUnsigned(argv[i], 0, 0x7FFFFFFF, &n)) return Fail(tools::BadNumber("frame N", argv[i], 0, 0x7FFFFFFF));
      target = static_cast<long>(n);
    } else {
      return Usage();
    }
  }
  if (!file || target < 0 || !png_path) return Usage();
  // Only PNG pictures are written; a name promising another format is refused rather than
  // filled with PNG data.
  const std::string ext = std::filesystem::path(png_path).extension().string();
  if (strcasecmp(ext.c_str(), ".png") != 0)
    return Fail(std::string(png_path) + ": only PNG pictures are written; give a name ending in .png");

  veldtool::ToolMovie opened;
  // The alpha plane has to be asked for on opening: WriteFramePng chooses RGBA or RGB from the
  // movie's effective flags, not from this option.
  if (!opened.Open(file, VELD_OPEN_NO_BG_READ | (alpha ? VELD_OPEN_WITH_ALPHA : 0u))) return Fail(opened.error());
  VeldMovie* movie = opened.movie();
  if (const std::string problem = veldtool::AlphaProblem(movie, file, alpha); !problem.empty()) return Fail(problem);
  if (veldtool::HoldsSoundOnly(movie))
    return Fail(std::string(file) + ": the movie holds sound only, no pictures");
  // The folder is made only after the movie has passed its checks, so an unusable input leaves no
  // new folder behind. A bare name such as out.png has no parent path and skips this.
  const std::filesystem::path folder = std::filesystem::path(png_path).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail("cannot create the folder " + folder.string() + ": " + ec.message());
  }
  const std::string problem = tools::CheckOutputFile(png_path, {file}, force);
  if (!problem.empty()) return Fail(problem);
  if (target == 0) target = 1;
  // The seek clamps to the last frame; say so rather than pass it off as the frame asked for.
  if (static_cast<unsigned long>(target) > movie->FrameCount) {
    std::fprintf(stderr, "veldtool seek: the movie has %u frames; showing frame %u\n", movie->FrameCount,
                 movie->FrameCount);
  }
  VeldSeekFrame(movie, static_cast<int32_t>(target), 0);
  int rc = 0;
  std::string error;
  // When the decode fails, a file that was cut short is named as such in preference to the plain
  // message with the frame number.
  if (VeldDecodeFrame(movie) != 0) {
    const std::string missing = veldtool::MissingFramesText(movie);
    rc = Fail(std::string(file) + ": " +
              (missing.empty() ? "frame " + std::to_string(movie->CurrentFrame) + " cannot be read" : missing));
  } else if (!veldtool::WriteFramePng(movie, png_path, &error)) {
    rc = Fail(error);
  } else {
    // CurrentFrame is printed rather than target, because the seek may have ended on the last
    // frame instead.
    std::printf("%s: frame %d of %u, %dx%d\n", png_path, movie->CurrentFrame, movie->FrameCount, movie->OutWidth,
                movie->OutHeight);
  }
  return rc;
}

}  // namespace

VELDTOOL_COMMAND(seek, "seek FILE N --png OUT.png [--alpha] [-y]   frame N (from 1) as a picture", RunSeek);
