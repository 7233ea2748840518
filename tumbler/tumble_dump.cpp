// The decode records of a Tumbler movie, for tovtool and tests.
#include <cstdio>
#include <string>
#include <vector>

#include "include/tovutil_tumbler.h"
#include "tumbler/tumble_format.h"
#include "tumbler/tumble_movie.h"

// Decodes a Tumbler movie step by step and writes what each step yields: palette and picture to
// one file, the sound of each track that has a format to its own. The movie keeps the address of
// the picture buffer, so that buffer must not be resized while frames are decoded. A failed open
// or write clears ok, which stops the work but still lets the files and the movie be closed.
extern "C" int32_t TumblerDumpRecords(const char* movie_name, const char* prefix, int32_t steps) {
  using namespace veld::tumbler;
  if (!movie_name || !prefix) return -1;
  TumbleMovie* m = TumbleOpen(movie_name, 0, 0);
  if (!m) return -1;
  const std::string base = prefix;
  FILE* frames = std::fopen((base + ".frames").c_str(), "wb");
  FILE* sound[kTrackCount] = {};
  bool ok = frames != nullptr;
  for (uint32_t t = 0; t < kTrackCount && ok; ++t)
    if (m->TrackFormats[t]) ok = (sound[t] = std::fopen((base + "_t" + std::to_string(t) + ".snd").c_str(), "wb"));
  const uint32_t count = steps > 0 ? uint32_t(steps) : m->FrameCount;
  std::vector<uint8_t> picture(size_t(m->Width) * m->Height, 0);
  TumbleSetDestination(m, 0, 0, int32_t(m->Width), int32_t(m->Height), picture.data(), 0);
  std::vector<uint8_t> buffer;
  for (uint32_t k = 0; k < count && ok; ++k) {
    // The first step decodes the frame the movie stands on after opening; advancing before it
    // would lose that frame.
    if (k > 0) TumbleAdvanceFrame(m);
    TumbleDecodeFrame(m);
    for (uint32_t t = 0; t < kTrackCount && ok; ++t) {
      if (!sound[t]) continue;
      const uint32_t mask = 1u << (kTrackMaskShift + t);
      buffer.resize(TumbleTrackSoundSize(mask, m));
      uint32_t written = 0;
      TumbleGetTrackSound(mask, m, buffer.data(), buffer.size(), &written);
      ok = std::fwrite(buffer.data(), 1, written, sound[t]) == written;
    }
    // One record is 768 palette bytes and then Width * Height pixels, 64768 bytes for a 320 x 200
    // movie.
    ok = ok && std::fwrite(m->Palette, 1, 768, frames) == 768 &&
         std::fwrite(picture.data(), 1, picture.size(), frames) == picture.size();
  }
  // Buffered data may fail to reach the disk only at fclose, so its result counts too.
  for (FILE* f : sound)
    if (f && std::fclose(f) != 0) ok = false;
  if (frames && std::fclose(frames) != 0) ok = false;
  TumbleClose(m);
  return ok ? int32_t(count) : -1;
}
