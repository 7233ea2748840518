// Allocation of plane sets and stream buffers for decoders that run outside an open
// movie (tools, tests, the writer's model). Memory is zero-filled.
#pragma once
#include <cstdint>

#include "veld/format/veld_types.h"

namespace veld::video {

// Sizes from the frame size; returns false when out of memory or the size is invalid.
bool PlaneSetAlloc(VeldPlaneSet* set, int32_t width, int32_t height, int32_t set_count, bool alpha);
void PlaneSetFree(VeldPlaneSet* set);

bool StreamBuffersAlloc(VeldStreamBuffers* buffers, int32_t out_width);
void StreamBuffersFree(VeldStreamBuffers* buffers);

}  // namespace veld::video
