// veldtool info FILE: what a movie holds and what opening it costs.
#include <cstdio>

#include "tools/veldtool/command.h"
#include "veld/format/veld_movie.h"

namespace {

// Prints what a movie's header, frame index and track tables say, without asking for a frame to be
// decoded. RunInfo opens the movie with background reading and prefill off, walks the index once
// to count keyframes and find the largest frame, and prints; PrintTrack turns one packed track
// word into text. The movie is held from VeldOpen to VeldClose, so its fields must be read before
// the close.
void PrintTrack(const VeldMovie* m, uint32_t i) {
  uint32_t d = m->TrackDescs[i];
  // The high bits carry the format and the low 16 the rate: 0xE000AC44 reads as fft, 16-bit,
  // stereo, 44100 Hz. The fft bit is tested first and wins when both variant bits are set.
  const char* variant = (d & 0x80000000u) ? "fft" : (d & 0x10000000u) ? "dct" : "none (not playable)";
  std::printf("  track %u: id %u, %u Hz, %s, %u-bit, variant %s, buffer %u bytes\n", i, m->TrackIdentifiers[i],
              d & 0xFFFFu, (d & 0x20000000u) ? "stereo" : "mono", (d & 0x40000000u) ? 16u : 8u, variant,
              m->TrackBufferSizes[i]);
}

int RunInfo(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veldtool info FILE\n");
    return 1;
  }
  VeldMovie* m = VeldOpen(argv[1], VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL);
  if (!m) {
    std::fprintf(stderr, "%s: %s\n", argv[1], VeldLastError());
    return 1;
  }
  uint32_t keyframes = 0, largest = 0, largestFrame = 0;
  for (uint32_t i = 0; i < m->FrameCount; ++i) {
    if (m->FrameIndex[i] & 1) ++keyframes;
    // Bit 0 of an entry marks a keyframe and is masked off before subtracting: entries 0x101 and
    // 0x180 give a 128-byte keyframe. Reading i + 1 means the index needs one entry more than
    // there are frames.
    uint32_t size = (m->FrameIndex[i + 1] & ~1u) - (m->FrameIndex[i] & ~1u);
    // The strict comparison keeps the earliest of equally large frames.
    if (size > largest) {
      largest = size;
      largestFrame = i + 1;
    }
  }
  double fps = m->FileRateNum ? static_cast<double>(m->FileRateNum) / m->FileRateDen : 0.0;
  std::printf("file:        %s\n", argv[1]);
  std::printf("revision:    %c%s%s\n", m->Revision, (m->EffectiveFlags & VELD_REV_OLDCODES) ? " (old codes)" : "",
              (m->EffectiveFlags & VELD_REV_SWAPUV) ? " (swapped chroma)" : "");
  // Widened before the 8 is added, so a size field near the 32-bit limit does not wrap.
  std::printf("size:        %llu bytes (size field %u)\n", static_cast<unsigned long long>(m->SizeField) + 8, m->SizeField);
  std::printf("picture:     %u x %u\n", m->FileWidth, m->FileHeight);
  std::printf("rate:        %u / %u (%.3f fps)%s\n", m->FileRateNum, m->FileRateDen, fps,
              m->FileRateNum ? "" : " as fast as possible");
  std::printf("flags:       0x%08x%s%s, display option %u\n", m->HeaderFlags,
              (m->HeaderFlags & VELD_HEADER_GRAYSCALE) ? " grayscale" : "",
              (m->HeaderFlags & VELD_HEADER_ALPHA) ? " alpha" : "", (m->HeaderFlags & VELD_HEADER_DISPLAY) >> 28);
  std::printf("frames:      %u (index count %u), %u keyframes%s\n", m->FrameCount, m->IndexCount, keyframes,
              m->AllKeyframes ? " (all)" : "");
  std::printf("largest:     %u bytes (frame %u; header says %u)\n", largest, largestFrame, m->MaxFrameBytes);
  std::printf("peak span:   %u bytes in one second from frame %u\n", m->PeakSpan, m->PeakSpanFrame + 1);
  std::printf("tracks:      %u\n", m->TrackCount);
  for (uint32_t i = 0; i < m->TrackCount; ++i) PrintTrack(m, i);
  std::printf("memory:      %u bytes (read buffer %u)\n", m->MemoryUsed, m->ReadBufferSize);
  VeldClose(m);
  return 0;
}

}  // namespace

VELDTOOL_COMMAND(info, "info FILE      show a movie's header, tracks, frames and peak data rate", RunInfo);
