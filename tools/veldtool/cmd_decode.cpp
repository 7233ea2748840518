// veldtool decode: decoded pictures as raw planar bytes, or the per-frame counts of
// unchanged areas. Both outputs are stable reference interfaces for decoded pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/common/tool_common.h"
#include "tools/veldtool/command.h"
#include "tools/veldtool/frame_output.h"
#include "tools/veldtool/movie_source.h"
#include "veld/format/frame_payload.h"
#include "veld/format/veld_file.h"
#include "veld/format/veld_movie.h"
#include "veld/video/video_decoder.h"

namespace {

// Returns the exit status that fits the stream: 2 for a usage error on stderr, 0 for requested
// help on stdout.
int Usage(FILE* out = stderr) {
  std::fprintf(out, "usage: veldtool decode FILE --planes OUT [--frames N] [--alpha] [-y]\n"
                    "       veldtool decode FILE --counts [--frames N]\n"
                    "       veldtool decode FILE --rgb OUT --format NAME | --png DIR [--frames N] [--alpha] [-y]\n"
                    "  --alpha      also the alpha plane (refused for a movie without one)\n"
                    "  -y, --force  replace existing output files without asking\n");
  return out == stderr ? 2 : 0;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool decode: %s\n", text.c_str());
  return 1;
}

// Writes row by row because rows lie Pitch bytes apart while only width bytes belong to the
// picture. With width 5 and Pitch 32, row 2 starts at byte 64 and gives 5 bytes. Stops at the
// first short write.
bool WriteCropped(FILE* out, const VeldPlane& p, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y)
    if (std::fwrite(p.Data + static_cast<size_t>(y) * static_cast<size_t>(p.Pitch), 1, static_cast<size_t>(width),
                    out) != static_cast<size_t>(width))
      return false;
  return true;
}

// Decodes frames in order from the first and sends either the planes or one count line per frame
// to the output. Exits with 2 for wrong usage and 1 for failed work.
int RunDecode(int argc, char** argv) {
  // Looks through all arguments before parsing any, because --rgb or --png may follow other
  // options. RunDecodeFrames then parses the same argv from the start.
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--rgb") || !std::strcmp(argv[i], "--png")) return veldtool::RunDecodeFrames(argc, argv);
  const char* file = nullptr;
  const char* planes_path = nullptr;
  bool counts = false, alpha = false, force = false;
  // -1 stands for no --frames option; the parser accepts only 0 and up, so the two cannot be
  // confused.
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--planes") && i + 1 < argc) {
      planes_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      uint64_t n = 0;
      if (!tools::ParseUnsigned(argv[++i], 0, 0x7FFFFFFF, &n)) return Fail(tools::BadNumber("--frames", argv[i], 0, 0x7FFFFFFF));
      frames = static_cast<long>(n);
    } else if (!std::strcmp(argv[i], "-y") || !std::strcmp(argv[i], "--force")) {
      force = true;
    } else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      return Usage(stdout);
    } else if (!std::strcmp(argv[i], "--counts")) {
      counts = true;
    } else if (!std::strcmp(argv[i], "--alpha")) {
      alpha = true;
    } else if (argv[i][0] != '-' && !file) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  // Exactly one of --counts and --planes is required: the two sides are equal when both or neither
  // were given.
  if (!file || counts == (planes_path != nullptr)) return Usage();

  veldtool::ToolMovie opened;
  if (!opened.Open(file, VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL | (alpha ? VELD_OPEN_WITH_ALPHA : 0u)))
    return Fail(opened.error());
  VeldMovie* movie = opened.movie();
  if (const std::string problem = veldtool::AlphaProblem(movie, file, alpha); !problem.empty()) return Fail(problem);
  if (veldtool::HoldsSoundOnly(movie)) {
    // A sound-only movie: there are no pictures to count or write.
    if (!counts) return Fail(std::string(file) + ": the movie holds sound only, no pictures");
    // The note goes to stderr, so stdout, which otherwise carries the counts, stays empty. This
    // case still counts as success.
    std::fprintf(stderr, "veldtool decode: %s: the movie holds sound only, no pictures\n", file);
    return 0;
  }
  FILE* out = nullptr;
  // Opened only after the movie has passed the checks above, so a refused movie leaves an existing
  // output file alone. With --counts, out stays null.
  if (planes_path) {
    std::string problem;
    out = veldtool::OpenRawOutput(planes_path, file, force, &problem);
    if (!out) return Fail(problem);
  }
  const int32_t w = static_cast<int32_t>(movie->FileWidth), h = static_cast<int32_t>(movie->FileHeight);
  // Chroma planes have half the size in both directions, rounded up: a 5x3 picture has 3x2 chroma.
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  const bool gray = (movie->EffectiveFlags & VELD_OPEN_LUMA_ONLY) != 0;
  const bool swap = (movie->EffectiveFlags & VELD_REV_SWAPUV) != 0;
  const uint32_t total = veldtool::FramesToWork(movie, frames);
  int rc = 0;
  for (uint32_t n = 1; n <= total; ++n) {
    VeldLoadFrameData(movie, static_cast<int32_t>(n));
    VeldVideoSections video;
    if (movie->ReadFailed || !VeldMovieVideo(movie, &video)) {
      const std::string missing = veldtool::MissingFramesText(movie);
      // Frames missing from the file get their own text; otherwise the message names the frame
      // that failed. Frames written before this point stay in the output.
      Fail(std::string(file) + ": " + (missing.empty() ? "frame " + std::to_string(n) + " cannot be read" : missing));
      rc = 1;
      break;
    }
    // The map is shared by all frames, so it is cleared before each one is decoded.
    std::memset(movie->BlockMap, 0, movie->Blocks);
    // Frame numbers start at 1 and the index at 0, hence n - 1.
    const int32_t key = veld::IndexIsKey(movie->FrameIndex[n - 1]) ? 1 : 0;
    const uint32_t count =
        DecodeVideoPayload(movie->PlaneSet, movie->BlockMap, static_cast<int32_t>(movie->BlockColumns), video.Start,
                           video.End, key, &movie->StreamBuffers, movie->EffectiveFlags, movie->HeaderFlags);
    if (counts) {
      std::printf("frame %u unchanged %u\n", n, count);
      // Skipping the rest is required here, not just quicker: out is null in this mode.
      continue;
    }
    const VeldPlaneSet* ps = movie->PlaneSet;
    // With two plane sets the low bit of Current selects one; otherwise set 0 is used. This is
    // looked up again for every frame, after decoding.
    const VeldPlane* set = ps->Sets[ps->SetCount == 2 ? (ps->Current & 1) : 0];
    bool ok = WriteCropped(out, set[VELD_PLANE_LUMA], w, h);
    // A luma-only movie writes no chroma bytes at all, so the frame size in the output depends on
    // this flag. For 5x3 a frame is 15 bytes in gray and 15 + 2 * 6 = 27 with chroma.
    if (!gray) {
      // The output order is fixed as Cb before Cr; when swap is set, the two slots trade roles.
      ok = ok && WriteCropped(out, set[swap ? VELD_PLANE_SLOT2 : VELD_PLANE_SLOT3], cw, ch);  // Cb
      ok = ok && WriteCropped(out, set[swap ? VELD_PLANE_SLOT3 : VELD_PLANE_SLOT2], cw, ch);  // Cr
    }
    // Alpha comes last in the frame and at full picture size.
    if (alpha && (movie->HeaderFlags & VELD_HEADER_ALPHA) && set[VELD_PLANE_ALPHA].Present)
      ok = ok && WriteCropped(out, set[VELD_PLANE_ALPHA], w, h);
    if (!ok) {
      std::fprintf(stderr, "veldtool decode: write failed\n");
      rc = 1;
      break;
    }
  }
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts as a write
  // result. The test of rc comes last so that the file is closed after an earlier error too,
  // without a second message.
  if (out && out != stdout && std::fclose(out) != 0 && rc == 0) {
    std::fprintf(stderr, "veldtool decode: write failed\n");
    rc = 1;
  }
  return rc;
}

}  // namespace

VELDTOOL_COMMAND(decode,
                 "decode FILE --planes OUT [--frames N] [--alpha] | --counts | --rgb OUT --format NAME | --png DIR   "
                 "decoded pictures",
                 RunDecode);
