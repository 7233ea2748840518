// The vocabulary of AVI files, for their reader and their writer: the four-character codes
// of the lists, chunks and stream types, the chunk-type suffixes of a stream's data chunks
// ("00db" is stream 0's uncompressed frame) and the flag bits of the headers and indexes.
#pragma once
#include <cstdint>

#include "input/riff.h"

namespace input::avi {

// RIFF forms (the first part and the OpenDML extension parts) and lists.
constexpr uint32_t kAvi = FourCC('A', 'V', 'I', ' ');
constexpr uint32_t kAvix = FourCC('A', 'V', 'I', 'X');
constexpr uint32_t kHdrl = FourCC('h', 'd', 'r', 'l');
constexpr uint32_t kStrl = FourCC('s', 't', 'r', 'l');
constexpr uint32_t kOdml = FourCC('o', 'd', 'm', 'l');
constexpr uint32_t kMovi = FourCC('m', 'o', 'v', 'i');
constexpr uint32_t kRec = FourCC('r', 'e', 'c', ' ');

// Chunks.
constexpr uint32_t kAvih = FourCC('a', 'v', 'i', 'h');
constexpr uint32_t kStrh = FourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = FourCC('s', 't', 'r', 'f');
constexpr uint32_t kIndx = FourCC('i', 'n', 'd', 'x');
constexpr uint32_t kDmlh = FourCC('d', 'm', 'l', 'h');
constexpr uint32_t kIdx1 = FourCC('i', 'd', 'x', '1');
constexpr uint32_t kJunk = FourCC('J', 'U', 'N', 'K');

// Stream types and the handlers and compressions the writer names.
constexpr uint32_t kVids = FourCC('v', 'i', 'd', 's');
constexpr uint32_t kAuds = FourCC('a', 'u', 'd', 's');
constexpr uint32_t kMjpg = FourCC('M', 'J', 'P', 'G');
constexpr uint32_t kDib = FourCC('D', 'I', 'B', ' ');

// The two characters after a data chunk's stream number, as the chunk id's upper half.
constexpr uint16_t kTypeDb = 'd' | ('b' << 8);  // an uncompressed frame
constexpr uint16_t kTypeDc = 'd' | ('c' << 8);  // a compressed frame
constexpr uint16_t kTypePc = 'p' | ('c' << 8);  // a palette change
constexpr uint16_t kTypeWb = 'w' | ('b' << 8);  // sound
// The id of stream `stream`'s (0 to 99) data chunk of a type.
constexpr uint32_t DataChunkId(uint32_t stream, uint16_t type) {
  return uint32_t('0' + stream / 10) | (uint32_t('0' + stream % 10) << 8) | (uint32_t{type} << 16);
}

// Flags of idx1 entries.
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr uint32_t kIndexNoTime = 0x100;  // a chunk that takes no time (palette change)
// Flags of the main header (avih).
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kIsInterleaved = 0x100;
constexpr uint32_t kTrustChunkType = 0x800;
// Flags of a stream header (strh).
constexpr uint32_t kPaletteChanges = 0x10000;

}  // namespace input::avi
