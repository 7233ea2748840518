// Copying the current frame of a movie into a pixel buffer.
#pragma once
#include <cstdint>

#include "veld/convert/convert_formats.h"

typedef struct VeldMovie VeldMovie;

extern "C" {

// Converts the rectangle (rx, ry, rw, rh), given in output coordinates, of the movie's
// current frame into dst at (dx, dy). A negative pitch means a bottom-up buffer. The low four
// bits of flags choose the destination format; see VELD_COPY_* for the others. Returns 1 when
// the frame is late (whether or not it was drawn), else 0.
int32_t VeldConvertFrame(VeldMovie* movie, void* dst, int32_t pitch, int32_t dst_height,
                         int32_t dx, int32_t dy, int32_t rx, int32_t ry, int32_t rw, int32_t rh,
                         uint32_t flags);

// VeldConvertFrame with the whole frame as the rectangle.
int32_t VeldConvertWholeFrame(VeldMovie* movie, uint32_t flags, void* dst, int32_t pitch,
                              int32_t dst_height, int32_t dx, int32_t dy);

}

namespace veld::convert {

// What the frame cycle decides at the start of a copy, before any pixel is written.
enum CopyDecision : int32_t {
  kCopyOnTime = 0,  // convert, report 0
  kCopyLate = 1,    // convert, report 1
  kCopySkip = 2,    // do not convert, report 1
};
typedef CopyDecision (*BlitSkipHook)(VeldMovie* movie, uint32_t flags);
// Services the background reader once when its buffer runs low.
typedef void (*ReadTopUpHook)(VeldMovie* movie, uint32_t flags);

// Installed by the frame cycle; null hooks mean "always on time" and "no top-up".
void SetCopyHooks(BlitSkipHook skip, ReadTopUpHook top_up);

}  // namespace veld::convert
