// Frame conversion over a small context, independent of the movie record.
#pragma once
#include <cstdint>

#include "veld/convert/convert_formats.h"
#include "veld/format/veld_types.h"

// Everything a conversion reads from a movie.
struct VeldConvertContext {
  const VeldPlaneSet* PlaneSet;   // the current set is converted
  const uint8_t* BlockMap;        // one byte per 16x16 area, nonzero when it changed
  int32_t BlockColumns;           // row stride of the block map
  int32_t FrameWidth, FrameHeight;
  int32_t OutWidth, OutHeight;    // frame size after display-mode doubling
  uint32_t EffectiveFlags;        // display mode, chroma swap and grayscale bits are used
  uint32_t DecodeCount;           // unchanged areas in the last decode
  uint32_t FullCopyLimit;         // below this many unchanged areas the whole frame is copied
};

namespace veld::convert {

// Converts the rectangle (rx, ry, rw, rh), in output coordinates, of the current planes into
// dst at (dx, dy). pitch < 0 means a bottom-up buffer. Rows outside the destination height
// are not written. Returns the number of frame rows converted (0 when nothing was).
int32_t ConvertRect(const VeldConvertContext* ctx, uint8_t* dst, int32_t pitch,
                    int32_t dst_height, int32_t dx, int32_t dy, int32_t rx, int32_t ry,
                    int32_t rw, int32_t rh, uint32_t flags, VeldKernels kernels);

// Same, with the kernels the processor features in use allow.
int32_t ConvertRect(const VeldConvertContext* ctx, uint8_t* dst, int32_t pitch,
                    int32_t dst_height, int32_t dx, int32_t dy, int32_t rx, int32_t ry,
                    int32_t rw, int32_t rh, uint32_t flags);

// The rectangle (rx, ry, rw, rh) in output coordinates scaled to frame coordinates (x, y,
// width, height), kept inside the frame. False when it is empty.
bool FrameRect(const VeldConvertContext* ctx, int32_t rx, int32_t ry, int32_t rw, int32_t rh,
               int32_t out[4]);

// The caller's flags with the movie's display mode, chroma swap and grayscale bits added
// and show-alpha cleared when there is no alpha plane.
uint32_t CombineFlags(const VeldConvertContext* ctx, uint32_t flags);

}  // namespace veld::convert
