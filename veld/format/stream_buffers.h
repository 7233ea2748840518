// Sizes of the plane decoder's nine value-stream buffers.
#pragma once
#include <cstdint>

#include "veld/format/veld_types.h"

extern "C" {

// Fills sizes[VELD_STREAM_COUNT] for an output width already rounded up to 16.
void VeldStreamBufferSizes(uint32_t rounded_width, uint32_t* sizes);

}
