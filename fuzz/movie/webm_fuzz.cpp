// The WebM / Matroska index on arbitrary bytes through libwebm's parser, then a few frames
// of each track through its decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/movie/movie_fuzz.h"
#include "input/movie/webm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto f = input::WebmFile::Open(input::MemorySource(data, size), &error);
  if (!f) return 0;
  for (const input::WebmTrack& t : f->Tracks()) {
    if (t.type == 1) {
      int32_t num, den;
      f->FrameRate(t, &num, &den);
      moviefuzz::Pictures(f->Source(), t.samples, input::MakeVideoDecoder(t.codec, t.width, t.height, 32, &error),
                          false);
    } else {
      uint32_t pcm = 0;
      auto decoder = input::WebmSoundDecoder(t, &pcm);
      moviefuzz::Sound(f->Source(), t.samples, std::move(decoder), pcm);
    }
  }
  return 0;
}
