// Types and flag words shared by every part of the movie library.
#pragma once
#include <cstdint>

// Open flags (second argument of VeldOpen) and the effective flag word.
enum : uint32_t {
  VELD_REV_OLDCODES = 0x00008000u,  // revisions f, g, h: no luma length word, older colour codes
  VELD_REV_SWAPUV = 0x00010000u,    // revisions f, g: chroma slots swapped
  VELD_OPEN_RATE_OVERRIDE = 0x00001000u,
  VELD_OPEN_WHOLE_FILE = 0x00002000u,
  VELD_OPEN_TRACK_LIST = 0x00004000u,
  VELD_OPEN_LUMA_ONLY = 0x00020000u,
  VELD_OPEN_DRAW_LATE = 0x00080000u,
  VELD_OPEN_WITH_ALPHA = 0x00100000u,
  VELD_OPEN_NO_PREFILL = 0x00200000u,
  VELD_OPEN_READ_SPEED = 0x00400000u,
  VELD_OPEN_FROM_HANDLE = 0x00800000u,
  VELD_OPEN_BUFFER_SIZE = 0x01000000u,
  VELD_OPEN_IN_MEMORY = 0x04000000u,
  VELD_OPEN_NO_BG_READ = 0x08000000u,
  VELD_OPEN_DOUBLING = 0x70000000u,
};

// Header video flags.
enum : uint32_t {
  VELD_HEADER_GRAYSCALE = 0x00020000u,
  VELD_HEADER_ALPHA = 0x00100000u,
  VELD_HEADER_DISPLAY = 0x70000000u,
};

// One decoded plane: width x height bytes, pitch equal to the width.
typedef struct VeldPlane {
  int32_t Present;
  uint8_t* Data;
  int32_t Pitch;
} VeldPlane;

enum { VELD_PLANE_LUMA = 0, VELD_PLANE_SLOT2 = 1, VELD_PLANE_SLOT3 = 2, VELD_PLANE_ALPHA = 3 };

// One or two sets of four planes (luma, chroma slot 2, chroma slot 3, alpha). With two
// sets the decoder writes the next frame into the other set and uses the current one as
// its reference. Slot 2 holds Cr and slot 3 Cb, unless VELD_REV_SWAPUV swaps them.
typedef struct VeldPlaneSet {
  int32_t SetCount;
  int32_t LumaWidth, LumaHeight;      // frame size rounded up to multiples of 8
  int32_t ChromaWidth, ChromaHeight;  // ceil(size / 2) rounded up to multiples of 8
  int32_t Current;
  VeldPlane Sets[2][4];
} VeldPlaneSet;

// The nine value-stream buffers of the plane decoder, in stream order: block types,
// sub-block types, colours, patterns, x offsets, y offsets, intra DC, inter DC, runs.
// Sized at open from the output width rounded up to 16 (see VeldStreamBufferSizes).
enum { VELD_STREAM_COUNT = 9 };
typedef struct VeldStreamBuffers {
  uint8_t* Buffer[VELD_STREAM_COUNT];
  uint32_t Size[VELD_STREAM_COUNT];
} VeldStreamBuffers;
