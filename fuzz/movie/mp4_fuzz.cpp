// The QuickTime / MP4 reader on arbitrary bytes: boxes, sample descriptions and tables, then
// a few samples of each track through its decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/movie/movie_fuzz.h"
#include "input/movie/mp4_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto f = input::Mp4File::Open(input::MemorySource(data, size), &error);
  if (!f) return 0;
  for (const input::Mp4Track& t : f->Tracks()) {
    if (t.handler == input::BoxCode("vide")) {
      moviefuzz::Pictures(f->Source(), t.samples, input::MakeVideoDecoder(t.format, t.width, t.height, t.depth, &error),
                          input::IsIntraCodec(t.format));
    } else if (t.handler == input::BoxCode("soun")) {
      uint32_t pcm = 0;
      auto decoder = input::Mp4SoundDecoder(t, &pcm, &error);
      moviefuzz::Sound(f->Source(), t.samples, std::move(decoder), pcm);
    }
  }
  return 0;
}
