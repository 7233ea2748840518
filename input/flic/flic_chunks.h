// Decoders of the pixel and palette chunks inside a Flic frame. Every decoder reads only
// the chunk's data and writes only the picture area (width x height) of the frame
// buffer, whatever the counts in the data say.
#pragma once
#include <cstddef>
#include <cstdint>

namespace flic {

enum ChunkType : uint16_t {
  kColor256 = 4,
  kDeltaFlc = 7,
  kColor64 = 11,
  kDeltaFli = 12,
  kBlack = 13,
  kByteRun = 15,
  kCopy = 16,
};

struct FrameView {
  uint8_t* pixels;  // pitch x (at least) height bytes
  int32_t pitch;
  int32_t width;
  int32_t height;
};

// Applies one chunk. Returns true when it was a palette chunk (the palette changed).
// Types other than the ones above are ignored.
bool ApplyChunk(uint16_t type, const uint8_t* data, size_t size, const FrameView& frame, uint8_t* palette);

}  // namespace flic
