// The Tumbler decoder on arbitrary files: open (by path, or from a descriptor after a few
// bytes of something else), then every frame decoded into a destination of exactly the
// size given (the sanitizers catch any access outside it) with the sound of every track,
// through the wrap, a rewind and the ring frame.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tumbler/tumble_format.h"
#include "tumbler/tumble_movie.h"

namespace {

using namespace veld::tumbler;

void Play(TumbleMovie* m) {
  // A destination of at most 64 x 64 pixels: larger frames are clipped to it.
  const int32_t w = int32_t(std::min<uint32_t>(m->Width, 64)), h = int32_t(std::min<uint32_t>(m->Height, 64));
  std::vector<uint8_t> picture(size_t(w) * size_t(h));
  TumbleSetDestination(m, 0, 0, w, h, picture.data(), 0);
  const uint32_t steps = std::min<uint32_t>(m->FrameCount, 12) + 3;
  std::vector<uint8_t> sound;
  for (uint32_t k = 0; k < steps; ++k) {
    if (k) TumbleAdvanceFrame(m);
    if (k == 5) TumbleRewind(m);
    TumbleDecodeFrame(m);
    for (uint32_t t = 0; t < kTrackCount; ++t) {
      const uint32_t mask = 1u << (kTrackMaskShift + t);
      sound.resize(std::min<size_t>(TumbleTrackSoundSize(mask, m), size_t(1) << 20));
      uint32_t written = 0;
      TumbleGetTrackSound(mask, m, sound.data(), sound.size(), &written);
      if (written > sound.size()) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tumbler_fuzz_" + std::to_string(getpid()) + ".tbr";
  // Odd sizes also go after three bytes of other data, read from a descriptor.
  const size_t lead = size % 2 ? 3 : 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite("xyz", 1, lead, f);
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (lead) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    unlink(path.c_str());
    if (fd < 0) return 0;
    ::lseek(fd, off_t(lead), SEEK_SET);
    if (TumbleMovie* m = TumbleOpen(reinterpret_cast<const void*>(intptr_t(fd)), kTumbleFromHandle, 0)) {
      Play(m);
      TumbleClose(m);
    }
    ::close(fd);
  } else {
    TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
    unlink(path.c_str());  // the open file stays readable
    if (m) {
      Play(m);
      TumbleClose(m);
    }
  }
  return 0;
}
