// Frame geometry and rates of an opened source: scaling by size codes, the cropping window
// clipped against the scaled frame, the frame range and the rate conversion.
#pragma once
#include <cstdint>

struct GFile;

namespace input {

// Open flags.
enum : uint32_t {
  kFlagPixelFormat = 0x7,
  kFlagKeepAlpha = 0x100,
  kFlagHalveHeight = 0x200,
  kFlagHalveWidth = 0x400,
  kFlagFirstField = 0x800,
  kFlagSecondField = 0x1000,
  kFlagBlendFields = 0x2000,
  kFlagTriangle = 0x4000,
  kFlagBox = 0x8000,
};

// The flags as the record keeps them: pixel format, alpha, field bits and one filter bit.
uint32_t NormaliseFlags(uint32_t flags);
// The field option: 1 keep the first field, 2 the second, plus 8 to blend.
int32_t FieldOption(uint32_t flags);

// One dimension after a size code: below -1000 a scale in thousandths offset by 1000,
// -1000..-2 an integer factor, 0 the source size, positive the size itself. -1 (keep the
// aspect ratio) is resolved by the caller.
int32_t ScaleDimension(int32_t code, int32_t source);

// One direction of the window clipped against the scaled frame.
struct Clip {
  int32_t position, visible, overhang, offset;
};
Clip ClipWindow(int32_t position, int32_t size, int32_t frame);

// Sets scaled, window and placement fields from the source size, the size codes, the open
// flags as passed (the halving bits) and the window arguments.
void ApplyGeometry(GFile* g, uint32_t open_flags, int32_t width_code, int32_t height_code, int32_t x, int32_t y,
                   int32_t window_width, int32_t window_height);

// Sets source, input and output rates, the output frame count and the frame time code.
// The source rate is expected in the record already (0 is taken as 15 frames a second).
void ApplyRates(GFile* g, int32_t in_num, int32_t in_den, int32_t out_num, int32_t out_den);

// Applies the frame range (1-based, 0 = first/last) to the record's total frame count.
void ApplyRange(GFile* g, int32_t first, int32_t last);

}  // namespace input
