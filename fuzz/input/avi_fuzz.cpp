// The AVI reader on arbitrary bytes: headers, indexes, palette changes and the first frames
// through the decompressor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/avi_decode.h"
#include "input/avi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto avi = input::AviFile::Open(input::MemorySource(data, size), &error);
  if (!avi) return 0;
  input::AviDecoder decoder;
  if (!decoder.Init(avi->Video().format, &error)) return 0;
  input::Picture frame;
  std::vector<uint8_t> bytes;
  uint32_t applied = 0;
  for (uint32_t i = 0; i < avi->FrameCount() && i < 4; ++i) {
    for (; applied < avi->Frame(i).palette_changes && applied < 16; ++applied)
      if (avi->ReadPaletteChange(applied, &bytes)) decoder.ChangePalette(bytes.data(), bytes.size());
    if (avi->ReadFrame(i, &bytes)) decoder.Decode(bytes.data(), bytes.size(), &frame);
  }
  return 0;
}
