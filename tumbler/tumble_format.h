// Facts of the Tumbler movie file: the header layout, the flag and descriptor bits, the
// frame type bits and the run table of the block-type values. Both the decoder and the
// writer include this file; no number here is repeated elsewhere.
#pragma once
#include <cstdint>

namespace veld::tumbler {

constexpr uint32_t kHeaderBytes = 104;
constexpr uint32_t kTrackCount = 7;

// Header offsets.
constexpr uint32_t kOffWidth = 4, kOffHeight = 8, kOffFrameCount = 12, kOffFrameRate = 16, kOffFlags = 20;
constexpr uint32_t kOffTrackSizes = 24, kOffTreesSize = 52, kOffMapTreeSize = 56, kOffColourTreeSize = 60;
constexpr uint32_t kOffFullTreeSize = 64, kOffTypeTreeSize = 68, kOffTrackFormats = 72, kOffReserved = 100;

// Header flags.
constexpr uint32_t kFlagRingFrame = 1u << 0;
constexpr uint32_t kFlagYInterlaced = 1u << 1;
constexpr uint32_t kFlagYDoubled = 1u << 2;

// Track descriptor bits.
constexpr uint32_t kTrackRateMask = 0x00FFFFFFu;
constexpr uint32_t kTrackTransformDct = 1u << 26;
constexpr uint32_t kTrackTransformFft = 1u << 27;
constexpr uint32_t kTrackStereo = 1u << 28;
constexpr uint32_t kTrack16Bit = 1u << 29;
constexpr uint32_t kTrackHasSound = 1u << 30;
constexpr uint32_t kTrackCompressed = 1u << 31;

// Frame type bits: bit 0 a palette chunk, bit 1 + t a sound chunk of track t.
constexpr uint8_t kTypePalette = 1u << 0;
constexpr uint8_t TypeTrackBit(uint32_t t) { return uint8_t(1u << (1 + t)); }

// Size-table entries: the two low bits are flags that readers ignore.
constexpr uint32_t kSizeMask = ~3u;

// The bit of track t in TumbleGetTrackSound's mask.
constexpr uint32_t kTrackMaskShift = 13;

// A decoded count with every bit set marks a chunk without output.
constexpr uint32_t kNoOutput = 0xFFFFFFFFu;

// The four video trees, in the order of the tree block.
enum TreeId : uint32_t { kTreeMap = 0, kTreeColour = 1, kTreeFull = 2, kTreeType = 3, kTreeCount = 4 };

// Block kinds: the low two bits of a block-type value.
enum BlockKind : uint32_t { kBlockMono = 0, kBlockFull = 1, kBlockSkip = 2, kBlockSolid = 3 };

// Run lengths by the six-bit run index of a block-type value (bits 2-7).
constexpr uint32_t RunLength(uint32_t index) {
  return index < 59 ? index + 1 : (128u << (index - 59));
}
constexpr uint32_t kRunIndexCount = 64;

// A block-type value: kind, run index and (solid blocks) the colour.
constexpr uint32_t BlockType(uint32_t kind, uint32_t run_index, uint32_t extra) {
  return (kind & 3) | ((run_index & 63) << 2) | ((extra & 0xFF) << 8);
}

// Palette intensities are 6-bit; this is how they widen to 8 bits.
constexpr uint8_t WidenIntensity(uint32_t v) { return uint8_t(((v & 63) << 2) | ((v & 63) >> 4)); }

// The largest picture side this implementation decodes (pixels).
constexpr uint32_t kMaxSide = 16384;

}  // namespace veld::tumbler
