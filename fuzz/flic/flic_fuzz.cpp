// The Flic reader on arbitrary files: every frame decodes inside a buffer of exactly
// pitch x padded height bytes (the sanitizers catch any access outside it), and single
// chunks decode inside a frame of a size taken from the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "include/tovutil_flic.h"
#include "input/flic/flic_chunks.h"

namespace {

void DecodeFile(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/flic_fuzz_" + std::to_string(getpid()) + ".flc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  TOVFlic* flic = TOVFlicOpen(path.c_str());
  unlink(path.c_str());  // the open file stays readable
  if (!flic) return;
  std::vector<uint8_t> frame(size_t(flic->pitch) * size_t(flic->padded_height));
  const int32_t frames = flic->frame_count < 40 ? flic->frame_count + 2 : 40;
  for (int32_t i = 0; i < frames; ++i) TOVFlicGetNext(flic, frame.data());
  TOVFlicGoto(flic, 2, frame.data());
  TOVFlicClose(flic);
}

void DecodeChunk(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const int32_t width = data[2] % 64, height = data[3] % 64;
  const int32_t pitch = (width + 3) & ~3;
  std::vector<uint8_t> frame(size_t(pitch) * size_t(height));
  std::vector<uint8_t> palette(768);
  const flic::FrameView view{frame.data(), pitch, width, height};
  flic::ApplyChunk(static_cast<uint16_t>(data[0] | data[1] << 8), data + 4, size - 4, view, palette.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeFile(data, size);
  DecodeChunk(data, size);
  return 0;
}
