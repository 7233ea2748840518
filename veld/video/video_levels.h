// The words of the video bitstream: block types, scaled sub-block types, the value
// streams, the run codes of the type streams and the code trees of a plane. The plane
// decoder, the plane writer, the encoder and the tests all speak in these names.
#pragma once
#include <cstdint>

#include "veld/format/veld_types.h"

namespace veld::video {

// Block types, one per 8x8 block (a scaled block covers two columns). Scaled blocks
// take a sub-block type from the same numbering: run, intra, fill, pattern or raw.
enum BlockType : uint8_t {
  kBlockSkip = 0,     // copy of the reference block
  kBlockScaled = 1,   // a 16x16 block doubled from 8x8 source data
  kBlockMotion = 2,   // copy of a displaced reference block
  kBlockRun = 3,      // run fill
  kBlockResidue = 4,  // motion copy plus a residue
  kBlockIntra = 5,    // transform block
  kBlockFill = 6,     // one colour
  kBlockInter = 7,    // motion copy plus a transform block
  kBlockPattern = 8,  // two colours chosen by a bit pattern
  kBlockRaw = 9,      // 64 colours
  kBlockTypeCount = 12,  // values a type stream may hold (10 and 11 draw nothing)
};

// Sub-block types that draw something inside a scaled block.
constexpr bool IsScaledSubType(uint32_t sub) {
  return sub == kBlockRun || sub == kBlockIntra || sub == kBlockFill || sub == kBlockPattern || sub == kBlockRaw;
}

// Block types that read the reference plane.
constexpr bool UsesReference(uint32_t type) {
  return type == kBlockSkip || type == kBlockMotion || type == kBlockResidue || type == kBlockInter;
}

// The nine value streams, in refill order.
enum StreamId : int {
  kStreamTypes = 0,
  kStreamSubTypes = 1,
  kStreamColours = 2,
  kStreamPatterns = 3,
  kStreamDx = 4,
  kStreamDy = 5,
  kStreamIntraDc = 6,
  kStreamInterDc = 7,
  kStreamRuns = 8,
  kStreamCount = VELD_STREAM_COUNT,
};

// Streams whose values are 16 bits wide.
constexpr bool IsDcStream(int stream) { return stream == kStreamIntraDc || stream == kStreamInterDc; }

// In the type and sub-type streams, symbols from kTypeRunSymbol up repeat the last value
// kTypeRunLengths[symbol - kTypeRunSymbol] times.
constexpr uint32_t kTypeRunSymbol = 12;
constexpr uint8_t kTypeRunLengths[4] = {4, 8, 12, 32};

// The code trees of a plane, in transmission order: one colour high-nibble tree per
// previous high nibble, then the low-nibble tree.
enum TreeId : int {
  kTreeTypes = 0,
  kTreeSubTypes = 1,
  kTreeColourHigh = 2,  // 2 to 17
  kTreeColourLow = kTreeColourHigh + 16,
  kTreePatterns,
  kTreeDx,
  kTreeDy,
  kTreeRuns,
  kTreeCount,
};

}  // namespace veld::video
