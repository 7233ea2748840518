// A Tumbler movie writer, for the tests and the conversion tools: pictures coded
// losslessly with every block kind and mode the format has, the four trees built with
// the Huffman encoder, palette changes, a ring frame, the Y placement flags and sound
// chunks of every kind. Not exported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "include/tovutil_huff.h"

namespace veld::tumbler {

struct WriterOptions {
  bool version4 = true;     // "TBR4" (else "TBR2": full blocks in the normal mode only)
  uint32_t width = 0;       // a multiple of 4
  uint32_t height = 0;      // the coded height, a multiple of 4
  int32_t frame_rate = 66;  // the header's FrameRate field
  uint32_t flags = 0;       // kFlagRingFrame, kFlagYInterlaced, kFlagYDoubled
  // The choices the block coder may make; a block that no allowed kind fits is a full block.
  bool use_skip = true, use_solid = true, use_mono = true, use_double = true, use_half = true;
  // Lets a frame's final skip or solid run reach past the last block.
  bool overshoot_last_run = false;
};

struct WriterFrame {
  std::vector<uint8_t> pixels;  // width x coded height, top row first
  // 256 x (red, green, blue), 0-255, of which the top six bits are stored; empty: the
  // frame has no palette chunk.
  std::vector<uint8_t> palette;
  // A palette chunk written as given (length byte, commands, padding) instead of one made
  // from `palette`; the caller's commands decide the palette.
  std::vector<uint8_t> palette_chunk;
};

struct WriterTrack {
  uint32_t descriptor = 0;            // the header's track descriptor
  CSFile* source = nullptr;           // chunks written by the compressed sound writer...
  uint32_t bytes_per_frame = 0;       // ...asking for this many bytes a frame
  // With a source: the sound bytes of each frame, in place of bytes_per_frame, so that the
  // sound keeps pace with a frame rate that is no whole number of samples a frame. A frame
  // asks for what is due by its end less what the chunks so far gave (a transform-coded
  // chunk gives whole blocks, more than it was asked for).
  std::vector<uint32_t> frame_bytes;
  std::vector<std::vector<uint8_t>> chunks;  // or the data of each frame's chunk as given
};

// Pictures handed to the writer one at a time, so that a long movie need not be held in
// memory. The writer asks for each frame twice over, in order (once to gather the trees'
// statistics, once to write), and with the ring flag for frame 0 again after the last.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual uint32_t Count() const = 0;
  // Frame `index`, valid until the next call; null when it cannot be had (the writing stops).
  virtual const WriterFrame* Frame(uint32_t index) = 0;
};

// Writes the movie; with the ring flag, the ring frame (frame 0's picture and palette
// coded against the last frame) is added. False, with a reason, when the file cannot be
// written or a tree cannot be built.
bool WriteTumblerMovie(const std::string& path, const WriterOptions& options, const std::vector<WriterFrame>& frames,
                       std::vector<WriterTrack>& tracks, std::string* error);
bool WriteTumblerMovie(const std::string& path, const WriterOptions& options, FrameSource& frames,
                       std::vector<WriterTrack>& tracks, std::string* error);

// The palette commands that turn palette `before` into `after` (both 256 x 3 six-bit
// values), as a whole chunk with its length byte and padding.
std::vector<uint8_t> PaletteChunk(const uint8_t before[768], const uint8_t after[768]);

}  // namespace veld::tumbler
