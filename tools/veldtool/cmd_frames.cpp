// veldtool decode --rgb / --png: every frame through the frame cycle and the converters,
// as raw pixels of one destination format or as one PNG picture per frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

#include "tools/common/tool_common.h"
#include "tools/veldtool/frame_output.h"
#include "tools/veldtool/movie_source.h"
#include "veld/timing/timing.h"

namespace veldtool {
namespace {

// The position of a name is the format number handed to ConvertDecodedFrame, so the order must
// follow the destination format numbering.
const char* const kFormatNames[VELD_DEST_FORMAT_COUNT] = {
    "Palette8", "Bgr24",    "Rgb24",    "Bgrx32", "Rgbx32", "Bgra32", "Rgba32", "Argb4444",
    "Argb1555", "Rgb555",   "Rgb565",   "Rgb655", "Rgb664", "Yuy2",   "Uyvy",   "Yv12",
};

// Returns 2 for wrong usage, where Fail returns 1 for failed work.
int Usage() {
  std::fprintf(stderr,
               "usage: veldtool decode FILE --rgb OUT --format NAME [--frames N] [--alpha] [-y]\n"
               "       veldtool decode FILE --png DIR [--frames N] [--alpha] [-y]\n"
               "formats:");
  for (const char* name : kFormatNames) std::fprintf(stderr, " %s", name);
  std::fprintf(stderr, "\n");
  return 2;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool decode: %s\n", text.c_str());
  return 1;
}

// Pads to five digits, so 7 gives frame00007.png and names sort in frame order up to 99999. Larger
// numbers just get longer; ten digits still fit the buffer.
std::string FrameFileName(uint32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%05u.png", n);
  return name;
}

// Ignores case, so "rgb565" gives 10. Returns -1 for an unknown name.
int FormatByName(const char* name) {
  for (int i = 0; i < int(VELD_DEST_FORMAT_COUNT); ++i)
    if (!strcasecmp(name, kFormatNames[i])) return i;
  return -1;
}

}  // namespace

// Steps through the movie with decode and advance calls, and sends each picture either to one raw
// stream or to a PNG file of its own. The first failure ends the run; pictures already written
// stay.
int RunDecodeFrames(int argc, char** argv) {
  const char* file = nullptr;
  const char* rgb_path = nullptr;
  const char* png_dir = nullptr;
  int format = -1;
  bool alpha = false, force = false;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rgb") && i + 1 < argc) {
      rgb_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      png_dir = argv[++i];
    } else if (!std::strcmp(argv[i], "--format") && i + 1 < argc) {
      format = FormatByName(argv[++i]);
      if (format < 0) {
        std::fprintf(stderr, "veldtool decode: --format: unknown format '%s'\n", argv[i]);
        return Usage();
      }
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      uint64_t n = 0;
      if (!tools::ParseUnsigned(argv[++i], 0, 0x7FFFFFFF, &n)) return Fail(tools::BadNumber("--frames", argv[i], 0, 0x7FFFFFFF));
      frames = static_cast<long>(n);
    } else if (!std::strcmp(argv[i], "-y") || !std::strcmp(argv[i], "--force")) {
      force = true;
    } else if (!std::strcmp(argv[i], "--alpha")) {
      alpha = true;
    } else if (argv[i][0] != '-' && !file) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  // Exactly one of --rgb and --png must be given. A format is required with --rgb and refused with
  // --png.
  if (!file || (rgb_path != nullptr) == (png_dir != nullptr) || (rgb_path && format < 0) || (png_dir && format >= 0))
    return Usage();

  veldtool::ToolMovie opened;
  if (!opened.Open(file, VELD_OPEN_NO_BG_READ | (alpha ? VELD_OPEN_WITH_ALPHA : 0u))) return Fail(opened.error());
  VeldMovie* movie = opened.movie();
  if (const std::string problem = veldtool::AlphaProblem(movie, file, alpha); !problem.empty()) return Fail(problem);
  if (veldtool::HoldsSoundOnly(movie))
    return Fail(std::string(file) + ": the movie holds sound only, no pictures");
  const uint32_t total = veldtool::FramesToWork(movie, frames);
  if (png_dir) {
    std::error_code ec;
    // A folder that already exists is not an error here. Passing ec makes failures come back as a
    // code instead of an exception.
    std::filesystem::create_directories(png_dir, ec);
    if (ec) return Fail(std::string("cannot create the folder ") + png_dir + ": " + ec.message());
    // One question covers the pictures of an earlier run in the folder.
    for (uint32_t n = 1; n <= total; ++n) {
      const std::string name = (std::filesystem::path(png_dir) / FrameFileName(n)).string();
      if (std::filesystem::exists(name, ec)) {
        const std::string problem = tools::CheckOutputFile(name, {file}, force);
        if (!problem.empty()) return Fail(problem);
        // Stops at the first picture found. If frame00003.png exists, the check is made for that
        // name alone, and later pictures are replaced without another check.
        break;
      }
    }
  }
  FILE* out = nullptr;
  // In PNG mode out stays null, which is how the loop below tells the two modes apart.
  if (rgb_path) {
    std::string problem;
    out = veldtool::OpenRawOutput(rgb_path, file, force, &problem);
    if (!out) return Fail(problem);
  }
  int rc = 0;
  // Declared outside the loop so that one object serves all frames.
  ConvertedFrame frame;
  for (uint32_t n = 1; n <= total && rc == 0; ++n) {
    // The call takes no frame number: it works on the movie's current frame, and n only keeps
    // count alongside for the messages and file names.
    if (VeldDecodeFrame(movie) != 0) {
      const std::string missing = veldtool::MissingFramesText(movie);
      rc = Fail(std::string(file) + ": " + (missing.empty() ? "frame " + std::to_string(n) + " cannot be read" : missing));
      break;
    }
    std::string error;
    if (out) {
      // The usage check guarantees a valid format number whenever out is set, so the cast never
      // sees -1.
      if (!ConvertDecodedFrame(movie, uint32_t(format), 0, &frame) ||
          std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), out) != frame.bytes.size())
        rc = Fail("write failed");
    } else {
      if (!WriteFramePng(movie, (std::filesystem::path(png_dir) / FrameFileName(n)).string(), &error)) rc = Fail(error);
    }
    // Moves on only if another frame is wanted, so the movie is not advanced past the last one.
    if (n < total) VeldAdvanceFrame(movie);
  }
  // The close comes before the test of rc, so the file is closed after a failed frame as well, but
  // a close error is reported only if nothing else went wrong.
  if (out && out != stdout && std::fclose(out) != 0 && rc == 0) rc = Fail("write failed");
  // When the pixels go to stdout the summary is left out, as it would end up among them. In PNG
  // mode out is null, which differs from stdout, so the summary is printed.
  if (rc == 0 && out != stdout)
    std::printf("%s: %u frame%s of %dx%d%s%s\n", out ? rgb_path : png_dir, total, total == 1 ? "" : "s",
                movie->OutWidth, movie->OutHeight, out ? " " : "", out ? kFormatNames[format] : "");
  return rc;
}

}  // namespace veldtool
