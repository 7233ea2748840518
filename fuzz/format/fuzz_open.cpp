// Opens arbitrary bytes as a movie, from memory or through a file descriptor with a small
// read ring, and loads every frame and its payload parts.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "veld/format/frame_payload.h"
#include "veld/format/veld_movie.h"

namespace {

uint32_t Word(const uint8_t* data, size_t size, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= size) std::memcpy(&v, data + at, 4);
  return v;
}

void Walk(VeldMovie* m) {
  uint32_t frames = m->FrameCount < 4096 ? m->FrameCount : 4096;
  volatile uint32_t sink = 0;
  for (uint32_t n = 1; n <= frames; ++n) {
    VeldLoadFrameData(m, static_cast<int32_t>(n));
    if (m->ReadFailed) break;
    for (uint32_t i = 0; i < m->FrameBytes; i += 61) sink = sink + m->FrameData[i];
    VeldSoundPacket p;
    uint32_t tracks = m->TrackCount < 16 ? m->TrackCount : 16;
    for (uint32_t t = 0; t < tracks; ++t)
      if (VeldMovieSoundPacket(m, t, &p) && p.Length) sink = sink + p.Data[p.Length - 1];
    VeldVideoSections v;
    if (VeldMovieVideo(m, &v) && v.End > v.Start) sink = sink + v.End[-1];
  }
  VeldLoadFrameData(m, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Keep the picture and the per-second history small enough for quick runs; huge values
  // only make the open allocate more.
  uint64_t pixels = uint64_t{Word(data, size, 20)} * Word(data, size, 24);
  uint32_t den = Word(data, size, 32);
  if (pixels > (1u << 22) || (den && Word(data, size, 28) / den > 100000)) return 0;
  uint32_t flags = VELD_OPEN_NO_BG_READ | VELD_OPEN_WITH_ALPHA;
  bool via_file = size && (data[size - 1] & 3) == 0;
  VeldMovie* m = nullptr;
  if (via_file) {
    int fd = ::memfd_create("movie", 0);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size) && ::lseek(fd, 0, SEEK_SET) == 0) {
      VeldPresetReadBuffer(65536);
      m = VeldOpen(VELD_FD_SOURCE(fd), flags | VELD_OPEN_FROM_HANDLE | VELD_OPEN_BUFFER_SIZE);
    }
    if (m) Walk(m);
    VeldClose(m);
    ::close(fd);
  } else {
    m = VeldOpenMemory(data, size, flags);
    if (m) Walk(m);
    VeldClose(m);
  }
  return 0;
}
