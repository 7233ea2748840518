// The raw dump of a Flic: each frame once from the first, palette then pixels, exactly
// as the reader delivers them.
#include <cstdio>
#include <vector>

#include "include/tovutil_flic.h"

extern "C" int32_t FlicDumpRaw(const char* flic_name, const char* out_name) {
  TOVFlic* flic = TOVFlicOpen(flic_name);
  if (!flic) return -1;
  FILE* out = std::fopen(out_name, "wb");
  if (!out) {
    TOVFlicClose(flic);
    return -1;
  }
  std::vector<uint8_t> frame(size_t(flic->pitch) * size_t(flic->padded_height));
  bool ok = true;
  for (int32_t i = 0; i < flic->frame_count && ok; ++i) {
    TOVFlicGetNext(flic, frame.data());
    ok = std::fwrite(flic->palette, 1, 768, out) == 768 &&
         std::fwrite(frame.data(), 1, frame.size(), out) == frame.size();
  }
  const int32_t frames = flic->frame_count;
  TOVFlicClose(flic);
  if (std::fclose(out) != 0) ok = false;
  return ok ? frames : -1;
}
