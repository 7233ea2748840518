// The Tumbler movie decoder: palettised 8-bit frames coded as 4x4 blocks with adaptive
// trees, a palette change per frame and up to seven sound tracks interleaved with the
// frames. Internal to libtovutil; the graphics and sound inputs call it from one thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace veld::tumbler {

struct TumbleState;

// The open movie. Callers read these fields; TumbleClose frees the record.
struct TumbleMovie {
  // The 104-byte header as read, except that Height holds the output height (twice the
  // coded height) when exactly one of the Y-interlaced and Y-doubled flags is set.
  char Signature[4];
  uint32_t Width;
  uint32_t Height;
  uint32_t FrameCount;
  int32_t FrameRate;       // > 0 ms per frame, < 0 minus the duration in 10 us, 0 none
  uint32_t Flags;          // bit 0 ring frame, bit 1 Y-interlaced, bit 2 Y-doubled
  uint32_t TrackSizes[7];
  uint32_t TreesSize;
  uint32_t MapTreeSize;
  uint32_t ColourTreeSize;
  uint32_t FullTreeSize;
  uint32_t TypeTreeSize;
  uint32_t TrackFormats[7];  // 0: no sound; otherwise the descriptor bits of tumble_format.h
  uint32_t Reserved;

  int32_t NewPalette;        // 1 after a frame brought a palette the caller has not been given
  uint8_t Palette[256][3];   // red, green, blue (0-255) in force for the current frame
  uint32_t CurrentFrame;     // from 0
  uint32_t CurrentFrameSize; // bytes of the current frame's data
  int32_t ReadError;         // a frame could not be read whole; stays set until close

  TumbleState* State;        // the decoder's own
};

// Open flag: the first argument is an open file descriptor at the movie's first byte.
constexpr uint32_t kTumbleFromHandle = 0x1000;

// Opens a movie by path (flags 0) or from a descriptor (flags kTumbleFromHandle, passed as
// an intptr_t in name_or_handle; the descriptor is never closed). buffer_size is the
// read-ahead size (0 gives 8 KB). On success frame 0 has been read and parsed.
TumbleMovie* TumbleOpen(const void* name_or_handle, uint32_t flags, uint32_t buffer_size);
// Frames are decoded into buffer from now on: an 8-bit top-down image of pitch bytes per
// row and height rows (writes outside it are dropped), the frame's top-left pixel at
// (left, top). A null buffer releases the destination.
void TumbleSetDestination(TumbleMovie* movie, int32_t left, int32_t top, int32_t pitch, int32_t height,
                          uint8_t* buffer, uint32_t flags);
int32_t TumbleDecodeFrame(TumbleMovie* movie);
void TumbleAdvanceFrame(TumbleMovie* movie);
void TumbleRewind(TumbleMovie* movie);
// Bytes the current frame's chunk of the track (mask bit 13 + t) needs in the caller's
// buffer: the decoded count, plus one block of output for a transform-coded track.
size_t TumbleTrackSoundSize(uint32_t track_mask, TumbleMovie* movie);
// Decodes the current frame's chunk of the track into buffer, writing at most capacity
// bytes. Returns the bytes written, except that a compressed chunk without output (its
// decoded count 0 or all bits set, or a Huffman-delta stream marked empty) returns its
// decoded count; *written, when given, always receives the bytes written.
uint32_t TumbleGetTrackSound(uint32_t track_mask, TumbleMovie* movie, uint8_t* buffer, size_t capacity,
                             uint32_t* written = nullptr);
void TumbleClose(TumbleMovie* movie);

}  // namespace veld::tumbler
