/*
 * Builds a movie in memory from a recipe whose frames come from a callback, then writes it to disk
 * in one go.
 */
#include "tests/support/player_fixture.h"

#include <fstream>

#include "player/assets/movie_maker.h"

namespace veldplay_test {

bool WriteTestMovie(const std::string& path, int32_t w, int32_t h, int32_t frames, uint32_t rate, bool tone) {
  veldplay::MovieRecipe r;
  r.width = w;
  r.height = h;
  r.frames = frames;
  r.rate_num = rate;
  r.rate_den = 1;
  r.quality = -1;       // hand-made key frames
  r.flat_limit = 1000;  // of flat blocks only: small and quick
  r.tone_hz = tone ? 440 : 0;
  r.draw = [w, h, frames](int32_t i) { return veldplay::DrawDemoFrame(w, h, i, frames); };
  const std::vector<uint8_t> bytes = veldplay::MakeMovie(r);
  // No movie was made; leaving before the stream opens keeps any existing file at the path from
  // being truncated.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace veldplay_test
