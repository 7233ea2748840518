// veldtool decode: decoded pictures as raw planar bytes, or the per-frame counts of
// unchanged areas. Both outputs are stable reference interfaces for decoded pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/veldtool/command.h"
#include "tools/veldtool/frame_output.h"
#include "veld/format/frame_payload.h"
#include "veld/format/veld_movie.h"
#include "veld/video/video_decoder.h"

namespace {

// Returns 2 for a bad command line, while failures during the work return 1.
int Usage() {
  std::fprintf(stderr, "usage: veldtool decode FILE --planes OUT [--frames N] [--alpha]\n"
                       "       veldtool decode FILE --counts [--frames N]\n"
                       "       veldtool decode FILE --rgb OUT --format NAME | --png DIR [--frames N] [--alpha]\n");
  return 2;
}

// Writes row by row because rows lie Pitch bytes apart in memory, while the output holds just the
// visible width. Stops at the first short write.
bool WriteCropped(FILE* out, const VeldPlane& p, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y)
    if (std::fwrite(p.Data + static_cast<size_t>(y) * static_cast<size_t>(p.Pitch), 1, static_cast<size_t>(width),
                    out) != static_cast<size_t>(width))
      return false;
  return true;
}

int RunDecode(int argc, char** argv) {
  // These two modes have their own parser, which gets the untouched arguments. The scan comes
  // first because the loop below would reject the options as unknown.
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--rgb") || !std::strcmp(argv[i], "--png")) return veldtool::RunDecodeFrames(argc, argv);
  const char* file = nullptr;
  const char* planesPath = nullptr;
  bool counts = false, alpha = false;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--planes") && i + 1 < argc) {
      planesPath = argv[++i];
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      char* end;
      frames = std::strtol(argv[++i], &end, 10);
      // Refuses trailing text such as "10x". Negative numbers are refused as well, which keeps -1
      // free to mean no limit.
      if (*end || frames < 0) return Usage();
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
  // Exactly one of --counts and --planes must be given: both make the two sides true, neither
  // makes them false.
  if (!file || counts == (planesPath != nullptr)) return Usage();

  VeldMovie* movie = VeldOpen(file, VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL | (alpha ? VELD_OPEN_WITH_ALPHA : 0u));
  if (!movie) {
    std::fprintf(stderr, "veldtool decode: %s: %s\n", file, VeldLastError());
    return 1;
  }
  FILE* out = nullptr;
  if (planesPath) {
    out = std::strcmp(planesPath, "-") ? std::fopen(planesPath, "wb") : stdout;
    if (!out) {
      std::fprintf(stderr, "veldtool decode: cannot write %s\n", planesPath);
      VeldClose(movie);
      return 1;
    }
  }
  const int32_t w = static_cast<int32_t>(movie->FileWidth), h = static_cast<int32_t>(movie->FileHeight);
  // Rounded up, so a 5x3 picture has 3x2 chroma samples.
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  const bool gray = (movie->EffectiveFlags & VELD_OPEN_LUMA_ONLY) != 0;
  const bool swap = (movie->EffectiveFlags & VELD_REV_SWAPUV) != 0;
  // Compared in 64 bits before narrowing, so a huge --frames value becomes the movie's length
  // instead of wrapping.
  const uint32_t total = frames < 0 || static_cast<uint64_t>(frames) > movie->FrameCount
                             ? movie->FrameCount
                             : static_cast<uint32_t>(frames);
  int rc = 0;
  for (uint32_t n = 1; n <= total; ++n) {
    VeldLoadFrameData(movie, static_cast<int32_t>(n));
    VeldVideoSections video;
    if (movie->ReadFailed || !VeldMovieVideo(movie, &video)) {
      std::fprintf(stderr, "veldtool decode: frame %u cannot be read\n", n);
      rc = 1;
      break;
    }
    // Cleared for each frame, so that no marks from the frame before remain in the map.
    std::memset(movie->BlockMap, 0, movie->Blocks);
    // n counts from 1 but FrameIndex from 0; the low bit of the entry is the key flag handed to
    // the decoder.
    const int32_t key = static_cast<int32_t>(movie->FrameIndex[n - 1] & 1u);
    const uint32_t count =
        DecodeVideoPayload(movie->PlaneSet, movie->BlockMap, static_cast<int32_t>(movie->BlockColumns), video.Start,
                           video.End, key, &movie->StreamBuffers, movie->EffectiveFlags, movie->HeaderFlags);
    // Counting still decodes each picture, but out is null in this mode, so the writes below must
    // be skipped.
    if (counts) {
      std::printf("frame %u unchanged %u\n", n, count);
      continue;
    }
    const VeldPlaneSet* ps = movie->PlaneSet;
    // With two plane sets the low bit of Current selects the one to write; otherwise set 0 is
    // used.
    const VeldPlane* set = ps->Sets[ps->SetCount == 2 ? (ps->Current & 1) : 0];
    bool ok = WriteCropped(out, set[VELD_PLANE_LUMA], w, h);
    // The file order stays Y, Cb, Cr whichever slot holds which chroma plane. Luma-only decoding
    // writes Y alone, which makes the frames smaller.
    if (!gray) {
      ok = ok && WriteCropped(out, set[swap ? VELD_PLANE_SLOT2 : VELD_PLANE_SLOT3], cw, ch);  // Cb
      ok = ok && WriteCropped(out, set[swap ? VELD_PLANE_SLOT3 : VELD_PLANE_SLOT2], cw, ch);  // Cr
    }
    // Alpha follows the other planes only if it was asked for, the header announces it and the
    // plane is present.
    if (alpha && (movie->HeaderFlags & VELD_HEADER_ALPHA) && set[VELD_PLANE_ALPHA].Present)
      ok = ok && WriteCropped(out, set[VELD_PLANE_ALPHA], w, h);
    if (!ok) {
      std::fprintf(stderr, "veldtool decode: write failed\n");
      rc = 1;
      break;
    }
  }
  // fclose writes out buffered data, so a full disk may show up only here. It runs after an
  // earlier failure too; the rc test just prevents a second message.
  if (out && out != stdout && std::fclose(out) != 0 && rc == 0) {
    std::fprintf(stderr, "veldtool decode: write failed\n");
    rc = 1;
  }
  VeldClose(movie);
  return rc;
}

}  // namespace

VELDTOOL_COMMAND(decode,
                 "decode FILE --planes OUT [--frames N] [--alpha] | --counts | --rgb OUT --format NAME | --png DIR   "
                 "decoded pictures",
                 RunDecode);
