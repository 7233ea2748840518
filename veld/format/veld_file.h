// The vocabulary of a Veld file: header layout, revision letters and the bits of a sound
// track's descriptor. Readers, writers and tools all take these facts from here.
#pragma once
#include <cstdint>

#include "veld/format/veld_types.h"

namespace veld {

// The header: eleven little-endian words; the first is "VEL" plus the revision letter.
enum : uint32_t {
  kHeaderBytes = 44,
  kHeaderMagic = 0,
  kHeaderSizeField = 4,  // file size minus 8
  kHeaderFrameCount = 8,
  kHeaderMaxFrame = 12,
  kHeaderIndexCount = 16,
  kHeaderWidth = 20,
  kHeaderHeight = 24,
  kHeaderRateNum = 28,
  kHeaderRateDen = 32,
  kHeaderFlags = 36,
  kHeaderTracks = 40,
};
constexpr uint32_t kMagicLetters = 0x004C4556u;  // "VEL" in the three low bytes

// The effective-flag bits a revision letter implies; false for letters no reader knows.
// Revisions f to h lack the luma length word and use the older colour codes; f and g also
// swap the chroma slots.
inline bool RevisionFlags(char revision, uint32_t* flags) {
  switch (revision) {
    case 'f':
    case 'g': *flags = VELD_REV_OLDCODES | VELD_REV_SWAPUV; return true;
    case 'h': *flags = VELD_REV_OLDCODES; return true;
    case 'i': *flags = 0; return true;
    default: return false;
  }
}

// Track descriptor: the sample rate in bits 0-15 and these bits.
enum : uint32_t {
  kTrackRateMask = 0x0000FFFFu,
  kTrackDct = 0x10000000u,
  kTrackStereo = 0x20000000u,
  kTrack16Bit = 0x40000000u,
  kTrackFft = 0x80000000u,
  kTrackPlayable = kTrackDct | kTrackFft,  // a transform-coded track the decoder reads
};

inline uint32_t TrackRate(uint32_t desc) { return desc & kTrackRateMask; }
inline uint32_t TrackChannels(uint32_t desc) { return (desc & kTrackStereo) ? 2 : 1; }
inline uint32_t TrackBits(uint32_t desc) { return (desc & kTrack16Bit) ? 16 : 8; }
inline bool TrackPlayable(uint32_t desc) { return (desc & kTrackPlayable) != 0; }
// The DCT variant; the FFT bit wins when both are set.
inline bool TrackUsesDct(uint32_t desc) { return (desc & kTrackDct) && !(desc & kTrackFft); }

// Frame index entries: the byte offset of the frame with bit 0 set on key frames.
inline bool IndexIsKey(uint32_t entry) { return (entry & 1u) != 0; }
inline uint32_t IndexOffset(uint32_t entry) { return entry & ~1u; }

}  // namespace veld
