// Whole opens of arbitrary files: the first byte picks the name the bytes are stored under
// (raw frames, list files and each still kind) and the output pixel format, the rest is the
// file. Small sources then deliver their first frames (8-bit ones through the palette builder)
// and are reset once.
#include "include/tovutil.h"
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"f.raw", "f.lst", "f.bmp", "f.tga", "f.pcx", "f.gif",
                                       "f.tif", "f.jpg", "f.png", "f.rla", "f.avi", "f"};
  if (size < 1) return 0;
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/gfile_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) return 0;
    dir = tmpl;
  }
  const std::string path = dir + "/" + kNames[data[0] % 12];
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  GFile* g = GFileOpen(path.c_str(), (data[0] >> 4) & 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 256, 0, 0, 0,
                       nullptr, nullptr, nullptr);
  if (g && int64_t(g->window_width) * g->window_height <= 512 * 512 &&
      int64_t(g->source_width) * g->source_height <= 1024 * 1024) {
    for (int i = 0; i < 3 && i < g->output_frame_count; ++i) GFileGet(g, data[0] >> 7, 0, 0, 100, 1.0f, 0);
    GFileReset(g);
    GFileGet(g, 0, 0, 0, 100, 1.0f, 0);
  }
  GFileClose(g);
  ::unlink(path.c_str());
  return 0;
}
