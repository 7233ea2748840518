// RLA still images: the 740-byte header, the scan-line offset table and the render channels
// named in the header's program field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace input {

constexpr size_t kRlaHeaderBytes = 740;

// Render channels, bit n for the n-th letter of "ZEOUNRCBIGTVWM".
enum : uint32_t { kRlaZ = 1u << 0, kRlaU = 1u << 3, kRlaN = 1u << 4 };

struct RlaInfo {
  int32_t width = 0, height = 0;  // of the colour picture
  int32_t panels = 1;             // the delivered frame is this many widths wide
  int32_t matte_count = 0;
  uint32_t channel_mask = 0;
  uint32_t extra_bytes = 0;       // bytes per pixel of the render channels
  std::vector<uint32_t> offsets;  // file offset of each scan line, top line first
};

// Bytes per pixel of render channel n (0-13).
uint32_t RlaChannelBytes(int channel);
// The channel mask from a program field: the letters after its first '('.
uint32_t RlaChannelMask(const char* program, size_t length);

// Checks the header and reads the offset table from the file's first bytes; `size` may be
// the whole file. False when the file is not an RLA picture the reader takes.
bool ParseRla(const uint8_t* data, size_t size, RlaInfo* info);
bool ReadRlaFile(const std::string& path, RlaInfo* info);
// Decodes the picture of a whole RLA file into `out`: height rows of width x panels 32-bit
// pixels, panel 0 the colour and matte, the others the render channels as grey or in their
// top byte. Damaged lines decode as far as their data goes; false when a line's offset lies
// outside the file.
bool DecodeRlaFrame(const uint8_t* data, size_t size, const RlaInfo& info, std::vector<uint32_t>* out);

}  // namespace input
