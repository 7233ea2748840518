// The decoder's own side of a TumbleMovie: the file, the tables, the trees, the frame
// being decoded and where its chunks lie. TumbleClose frees it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tumbler/tumble_format.h"
#include "tumbler/tumble_movie.h"
#include "tumbler/tumble_trees.h"
#include "util/endian.h"

struct VeldAudioDecoder;

namespace veld::tumbler {

struct Chunk {
  const uint8_t* data = nullptr;  // null: the frame has no such chunk
  size_t size = 0;
};

struct TumbleState {
  int fd = -1;
  bool own_fd = false;           // opened by path: closed by the decoder
  uint64_t first_frame_pos = 0;  // file position of the first frame
  uint32_t entries = 0;          // size and type table entries
  uint8_t* tables = nullptr;     // the size table (4 bytes an entry), then the type table
  bool version4 = false;
  uint32_t coded_height = 0;
  int placement = 0;             // 0 ordinary, 1 Y-doubled, 2 Y-interlaced
  BigTree trees[kTreeCount];

  // Destination.
  uint8_t* dest = nullptr;
  int32_t left = 0, top = 0, pitch = 0, dest_height = 0;

  // Frame data: the whole movie in memory, or each frame read through the read-ahead buffer.
  uint8_t* whole = nullptr;
  uint64_t whole_size = 0;
  uint8_t* frame_buffer = nullptr;
  uint64_t frame_capacity = 0;
  uint8_t* ahead = nullptr;
  uint64_t ahead_capacity = 0;
  uint64_t ahead_pos = 0, ahead_fill = 0;  // the file bytes the read-ahead buffer holds

  // The current frame.
  uint32_t entry = 0;            // its table entry (FrameCount for the ring frame)
  uint64_t frame_pos = 0;        // its file position
  const uint8_t* frame = nullptr;
  uint64_t frame_size = 0;
  Chunk palette;
  Chunk tracks[kTrackCount];
  Chunk video;
  bool palette_handed = false;   // the current frame's palette was given out

  VeldAudioDecoder* audio[kTrackCount] = {};

  uint32_t Size(uint32_t i) const {
    return LoadLE32(tables + 4 * size_t(i)) & kSizeMask;
  }
  uint8_t Type(uint32_t i) const { return tables[4 * size_t(entries) + i]; }
};

// Decodes the current frame's video into the destination.
void DecodeVideo(TumbleMovie* movie, TumbleState* s);

// Writes a line of debug text when the profile asks for it.
void DebugText(const char* text);

}  // namespace veld::tumbler
