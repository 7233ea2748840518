// veldtool decode --rgb / --png: every frame through the frame cycle and the converters,
// as raw pixels of one destination format or as one PNG picture per frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

#include "tools/veldtool/frame_output.h"
#include "veld/timing/timing.h"

namespace veldtool {
namespace {

// A name's position is the format number passed to ConvertDecodedFrame, so the order must follow
// the VELD_DEST_FORMAT values. Too few names would leave null entries, which the loops here would
// read.
const char* const kFormatNames[VELD_DEST_FORMAT_COUNT] = {
    "Palette8", "Bgr24",    "Rgb24",    "Bgrx32", "Rgbx32", "Bgra32", "Rgba32", "Argb4444",
    "Argb1555", "Rgb555",   "Rgb565",   "Rgb655", "Rgb664", "Yuy2",   "Uyvy",   "Yv12",
};

int Usage() {
  std::fprintf(stderr,
               "usage: veldtool decode FILE --rgb OUT --format NAME [--frames N] [--alpha]\n"
               "       veldtool decode FILE --png DIR [--frames N] [--alpha]\n"
               "formats:");
  for (const char* name : kFormatNames) std::fprintf(stderr, " %s", name);
  std::fprintf(stderr, "\n");
  return 2;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool decode: %s\n", text.c_str());
  return 1;
}

// Ignores case, so "rgb24" finds Rgb24 at index 2; -1 means an unknown name.
int FormatByName(const char* name) {
  for (int i = 0; i < int(VELD_DEST_FORMAT_COUNT); ++i)
    if (!strcasecmp(name, kFormatNames[i])) return i;
  return -1;
}

}  // namespace

// Parses the whole command line again, then alternates decoding and advancing, and writes each
// frame either to one raw stream or to its own PNG file.
int RunDecodeFrames(int argc, char** argv) {
  const char* file = nullptr;
  const char* rgbPath = nullptr;
  const char* pngDir = nullptr;
  int format = -1;
  bool alpha = false;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rgb") && i + 1 < argc) {
      rgbPath = argv[++i];
    } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      pngDir = argv[++i];
    } else if (!std::strcmp(argv[i], "--format") && i + 1 < argc) {
      format = FormatByName(argv[++i]);
      if (format < 0) return Usage();
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      char* end;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end || frames < 0) return Usage();
    } else if (!std::strcmp(argv[i], "--alpha")) {
      alpha = true;
    } else if (argv[i][0] != '-' && !file) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  // Exactly one destination is needed. --rgb requires a format, while --png refuses one.
  if (!file || (rgbPath != nullptr) == (pngDir != nullptr) || (rgbPath && format < 0) || (pngDir && format >= 0))
    return Usage();

  if (pngDir) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    // The error code is tested rather than the return value, which is false for a directory that
    // already exists.
    if (ec) return Fail(std::string("cannot create ") + pngDir);
  }
  VeldMovie* movie = VeldOpen(file, VELD_OPEN_NO_BG_READ | (alpha ? VELD_OPEN_WITH_ALPHA : 0u));
  if (!movie) return Fail(std::string(file) + ": " + VeldLastError());
  FILE* out = nullptr;
  if (rgbPath) {
    out = std::strcmp(rgbPath, "-") ? std::fopen(rgbPath, "wb") : stdout;
    if (!out) {
      VeldClose(movie);
      return Fail(std::string("cannot write ") + rgbPath);
    }
  }
  const uint32_t total = frames < 0 || static_cast<uint64_t>(frames) > movie->FrameCount
                             ? movie->FrameCount
                             : static_cast<uint32_t>(frames);
  int rc = 0;
  ConvertedFrame frame;
  for (uint32_t n = 1; n <= total && rc == 0; ++n) {
    // Decodes the movie's current frame; n only counts along for messages and file names. The
    // position moves in VeldAdvanceFrame at the end of the loop, which is left out after the last
    // frame.
    if (VeldDecodeFrame(movie) != 0) {
      rc = Fail("frame " + std::to_string(n) + " cannot be read");
      break;
    }
    std::string error;
    if (out) {
      if (!ConvertDecodedFrame(movie, uint32_t(format), 0, &frame) ||
          std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), out) != frame.bytes.size())
        rc = Fail("write failed");
    } else {
      char name[32];
      // Zero padding keeps names in frame order when sorted, up to frame 99999: frame 7 becomes
      // frame00007.png. Even a ten-digit number fits the buffer.
      std::snprintf(name, sizeof name, "frame%05u.png", n);
      if (!WriteFramePng(movie, (std::filesystem::path(pngDir) / name).string(), &error)) rc = Fail(error);
    }
    if (n < total) VeldAdvanceFrame(movie);
  }
  // Closing flushes buffered pixels and can itself fail. Standard output is left open.
  if (out && out != stdout && std::fclose(out) != 0 && rc == 0) rc = Fail("write failed");
  // The summary is held back when the pixels went to standard output, where it would end up in the
  // picture data. In PNG mode out is null, so it is printed.
  if (rc == 0 && out != stdout)
    std::printf("%s: %u frame%s of %dx%d%s%s\n", out ? rgbPath : pngDir, total, total == 1 ? "" : "s",
                movie->OutWidth, movie->OutHeight, out ? " " : "", out ? kFormatNames[format] : "");
  // Closed only now because the summary still reads the movie's output size.
  VeldClose(movie);
  return rc;
}

}  // namespace veldtool
