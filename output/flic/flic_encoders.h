// Encoders of Flic pixel and palette chunk data. Each pixel encoder writes into out (room
// for width x height bytes) and returns the data size, or -1 when the encoding would not
// fit there.
#pragma once
#include <cstdint>

namespace flic {

// Byte run-length coded full frame.
int64_t EncodeByteRun(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* out);
// Word-oriented line delta against prev (width even).
int64_t EncodeWordDelta(const uint8_t* pixels, const uint8_t* prev, int32_t width, int32_t height, uint8_t* out);
// Byte-oriented line delta against prev.
int64_t EncodeByteDelta(const uint8_t* pixels, const uint8_t* prev, int32_t width, int32_t height, uint8_t* out);
// 256-level palette packets changing old into now (out: room for 2 + 256 x 5 bytes).
// first: one packet with all 256 entries. Returns the data size, 0 when nothing changed.
uint32_t EncodePalette(const uint8_t* now, const uint8_t* old, bool first, uint8_t* out);

}  // namespace flic
