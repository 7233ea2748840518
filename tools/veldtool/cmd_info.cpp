// veldtool info FILE: what a movie holds and what opening it costs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/veldtool/command.h"
#include "tools/veldtool/movie_source.h"
#include "util/endian.h"
#include "veld/format/frame_payload.h"
#include "veld/format/veld_file.h"
#include "veld/format/veld_movie.h"

namespace {

// Prints a report on one movie to standard output, from its header and index down to its sound
// length. RunInfo opens the file through ToolMovie, which owns the VeldMovie and has to outlive
// each use of the pointer that PrintTrack and SoundSeconds receive. The figures up to the bit rate
// are taken or worked out from fields of the opened movie; the sound length needs the frames
// themselves loaded one after another, so it comes after them.
void PrintTrack(const VeldMovie* m, uint32_t i) {
  uint32_t d = m->TrackDescs[i];
  // The FFT bit is tested first, so a descriptor with both bits set prints fft.
  const char* variant = (d & veld::kTrackFft) ? "fft" : (d & veld::kTrackDct) ? "dct" : "none (not playable)";
  std::printf("  track %u: id %u, %u Hz, %s, %u-bit, variant %s, buffer %u bytes\n", i, m->TrackIdentifiers[i],
              veld::TrackRate(d), veld::TrackChannels(d) == 2 ? "stereo" : "mono", veld::TrackBits(d), variant,
              m->TrackBufferSizes[i]);
}

// Seconds of decoded sound in each track: the decoded byte counts of its packets, over the
// frames the file holds.
std::vector<double> SoundSeconds(VeldMovie* m) {
  std::vector<uint64_t> bytes(m->TrackCount, 0);
  // Frame numbers start at 1, and the loop stops at FramesPresent so that a file cut short is not
  // read past its end. A movie without tracks loads nothing.
  for (uint32_t n = 1; m->TrackCount && n <= m->FramesPresent; ++n) {
    VeldLoadFrameData(m, static_cast<int32_t>(n));
    // A failed read ends the count, and the totals gathered so far still give the seconds.
    if (m->ReadFailed) break;
    for (uint32_t t = 0; t < m->TrackCount; ++t) {
      VeldSoundPacket p{};
      if (VeldMovieSoundPacket(m, t, &p) && p.Length >= 4)
        bytes[t] += veld::LoadLE32(p.Data);
    }
  }
  std::vector<double> seconds;
  for (uint32_t t = 0; t < m->TrackCount; ++t) {
    const uint32_t d = m->TrackDescs[t];
    // Bytes of decoded sound per second: 44100 Hz stereo at 16 bits gives 44100 * 2 * 2 = 176400,
    // so 352800 bytes count as 2 seconds. A rate of 0 yields 0 seconds instead of a division by
    // zero.
    const double per_second = double(veld::TrackRate(d)) * veld::TrackChannels(d) * (veld::TrackBits(d) / 8);
    seconds.push_back(per_second > 0 ? double(bytes[t]) / per_second : 0.0);
  }
  return seconds;
}

int RunInfo(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: veldtool info FILE   (a movie, or a self-playing copy made by veldbind)\n");
    return argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) ? 0 : 1;
  }
  veldtool::ToolMovie opened;
  if (!opened.Open(argv[1], VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL)) {
    std::fprintf(stderr, "veldtool info: %s\n", opened.error().c_str());
    return 1;
  }
  VeldMovie* m = opened.movie();
  uint32_t keyframes = 0, largest = 0, largest_frame = 0;
  for (uint32_t i = 0; i < m->FrameCount; ++i) {
    if (veld::IndexIsKey(m->FrameIndex[i])) ++keyframes;
    // A frame's size is the distance to the next index entry, so the last frame needs the entry at
    // FrameCount as well. Offsets 1000 and 1600 give 600 bytes.
    uint32_t size = veld::IndexOffset(m->FrameIndex[i + 1]) - veld::IndexOffset(m->FrameIndex[i]);
    if (size > largest) {
      largest = size;
      largest_frame = i + 1;
    }
  }
  double fps = m->FileRateNum ? static_cast<double>(m->FileRateNum) / m->FileRateDen : 0.0;
  std::printf("file:        %s\n", argv[1]);
  std::printf("revision:    %c%s%s\n", m->Revision, (m->EffectiveFlags & VELD_REV_OLDCODES) ? " (old codes)" : "",
              (m->EffectiveFlags & VELD_REV_SWAPUV) ? " (swapped chroma)" : "");
  // Widened to 64 bits before the 8 is added, since a size field close to the 32-bit limit would
  // wrap.
  std::printf("size:        %llu bytes (size field %u)\n", static_cast<unsigned long long>(m->SizeField) + 8, m->SizeField);
  std::printf("picture:     %u x %u\n", m->FileWidth, m->FileHeight);
  std::printf("rate:        %u / %u (%.3f fps)%s\n", m->FileRateNum, m->FileRateDen, fps,
              m->FileRateNum ? "" : " as fast as possible");
  std::printf("flags:       0x%08x%s%s, display option %u\n", m->HeaderFlags,
              (m->HeaderFlags & VELD_HEADER_GRAYSCALE) ? " grayscale" : "",
              (m->HeaderFlags & VELD_HEADER_ALPHA) ? " alpha" : "", (m->HeaderFlags & VELD_HEADER_DISPLAY) >> 28);
  std::printf("frames:      %u (index count %u), %u keyframes%s\n", m->FrameCount, m->IndexCount, keyframes,
              m->AllKeyframes ? " (all)" : "");
  std::printf("largest:     %u bytes (frame %u; header says %u)\n", largest, largest_frame, m->MaxFrameBytes);
  // PeakSpanFrame counts from 0, the printed frame numbers from 1.
  std::printf("peak span:   %u bytes in one second from frame %u\n", m->PeakSpan, m->PeakSpanFrame + 1);
  std::printf("tracks:      %u\n", m->TrackCount);
  for (uint32_t i = 0; i < m->TrackCount; ++i) PrintTrack(m, i);
  std::printf("memory:      %u bytes (read buffer %u)\n", m->MemoryUsed, m->ReadBufferSize);
  // Lines added after the original ones, so that readers of the earlier lines are not upset.
  const double seconds = m->FileRateNum ? double(m->FrameCount) * m->FileRateDen / m->FileRateNum : 0.0;
  const double movie_bytes = double(m->SizeField) + 8;
  if (seconds > 0) {
    std::printf("duration:    %.3f s\n", seconds);
    // A size field of 999992 makes 1000000 bytes; over 10 seconds that is 800.0 kbit/s, with 1000
    // bits to the kbit.
    std::printf("bit rate:    %.1f kbit/s\n", movie_bytes * 8 / seconds / 1000);
  } else {
    std::printf("duration:    none (played as fast as possible)\n");
    std::printf("bit rate:    none\n");
  }
  const std::vector<double> sound = SoundSeconds(m);
  std::string sound_line;
  for (uint32_t t = 0; t < m->TrackCount; ++t) {
    char part[64];
    std::snprintf(part, sizeof part, "%strack %u %.3f s", t ? ", " : "", t, sound[t]);
    sound_line += part;
  }
  std::printf("sound:       %s\n", m->TrackCount ? sound_line.c_str() : "none");
  if (opened.offset())
    std::printf("embedded:    self-playing copy, movie at offset %llu\n",
                static_cast<unsigned long long>(opened.offset()));
  const std::string missing = veldtool::MissingFramesText(m);
  if (!missing.empty()) {
    std::printf("present:     %u of %u frames (%s)\n", m->FramesPresent, m->FrameCount, missing.c_str());
    // Repeated on stderr so that the warning still shows when the report is redirected; the exit
    // status stays 0.
    std::fprintf(stderr, "veldtool info: warning: %s: %s\n", argv[1], missing.c_str());
  }
  return 0;
}

}  // namespace

VELDTOOL_COMMAND(info, "info FILE      a movie's header, tracks, frames, peak data rate, duration, bit rate and sound length (also of a self-playing copy)", RunInfo);
