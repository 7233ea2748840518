// Sound input on arbitrary files: the first byte picks the kind (wave, raw with a format
// code, AVI, list) and the output format; the whole sound is then read, in odd-sized pieces,
// reset once and read again in part.
#include "include/tovutil.h"
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"s.wav", "s.raw", "s.avi", "s.lst"};
  if (size < 2) return 0;
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/sound_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) return 0;
    dir = tmpl;
  }
  const uint8_t pick = data[0], conv = data[1];
  const std::string path = dir + "/" + kNames[pick & 3];
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 2, 1, size - 2, f);
  std::fclose(f);
  static const int32_t kRates[] = {0, 8000, 22050, 44100, 48000, 11025, 3, 96000};
  const int32_t raw = (pick & 3) == 1 ? int32_t(((pick >> 2) & 3) | (kRates[(pick >> 4) & 7] << 3)) : 0;
  const int32_t start = (conv & 0x80) ? 7 : 0, end = (conv & 0x40) ? 300 : 0;
  SFile* s = SFileOpen(path.c_str(), kRates[conv & 7], (conv & 8) ? 8 : 16, (conv & 0x10) ? 1 : 2, start, end, 0,
                       raw, uint32_t(pick >> 6), 0, nullptr);
  if (s) {
    std::vector<uint8_t> buf(1021);
    int64_t got = 0;
    for (int n; (n = SFileGet(s, buf.data(), int32_t(buf.size()))) > 0;) {
      if (n % s->output_frame_size != 0 || n > int32_t(buf.size())) __builtin_trap();
      got += n;
      if (got > (int64_t{1} << 26)) break;  // raised rates of tiny inputs stay small; this bounds the rest
    }
    SFileReset(s);
    SFileGet(s, buf.data(), 100);
    SFileClose(s);
  }
  ::unlink(path.c_str());
  return 0;
}
