// The WebM / Matroska readers of the graphics and sound inputs: pictures by frame number
// into a 32-bit buffer, and the sound of the first sound track as PCM. Pictures are VP8,
// VP9 or AV1; sound Vorbis, Opus or uncompressed.
#pragma once
#include <cstdint>

namespace input {

// The picture reader; the graphics input reads these fields and sets next_frame.
struct DSVideoReader {
  int32_t next_frame;       // the frame DSFileGet shows (0 after the open)
  int32_t width, height;
  int32_t row_step;         // bytes from one row to the next (positive: top row first)
  int32_t bits;             // 32: blue, green, red, alpha bytes
  int32_t frame_count;
  int32_t rate_num, rate_den;
  int32_t unused;
  uint32_t data_size_low, data_size_high;  // of the file
  int32_t has_audio;
  int32_t has_alpha;
  uint8_t* palette;         // 256 entries of 4 bytes (unused for 32-bit frames)
  uint8_t* pixels;          // the latest frame
  void* graph;              // the reader's own
};

struct DSSoundReader {
  int32_t rate, bits, channels;
  uint64_t total_bytes;
  uint64_t remaining;       // bytes still to deliver
  int32_t ended;
  void* state;
};

// Null when the file is not a WebM / Matroska file with a video (sound) track decoded here.
DSVideoReader* DSFileOpen(const char* name);
// Shows frame next_frame and moves on to the next: 1 when a picture is in the buffer.
int32_t DSFileGet(DSVideoReader* reader);
void DSFileClose(DSVideoReader* reader);

DSSoundReader* DSSFileOpen(const char* name);
// Always `bytes` (whole sample frames): after the sound has ended, silence.
int32_t DSSFileGet(DSSoundReader* reader, void* buffer, int32_t bytes);
void DSSFileReset(DSSoundReader* reader);
void DSSFileClose(DSSoundReader* reader);

}  // namespace input
