// The private side of an SFile: the source reader, the read buffer and the state of the
// rate conversion. SFileClose frees it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/tovutil.h"

namespace input {

// Where source bytes come from. Fill appends at most `limit` bytes (a reader that decodes
// whole packets may append more; the caller cuts them) and returns how many; 0 at the end.
class SoundReader {
 public:
  virtual ~SoundReader() = default;
  virtual uint32_t Fill(std::vector<uint8_t>* out, uint64_t limit) = 0;
  virtual void Rewind() = 0;
};

// How a source frame's bytes are laid out.
enum class SampleCoding : uint8_t { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32 };

struct SFileState {
  std::unique_ptr<SoundReader> reader;
  SampleCoding coding = SampleCoding::kSigned16;
  uint64_t skip_at_open = 0;  // the skip restored by a reset
  int32_t frame_duration = 0;  // hundredths of a millisecond per video frame (0: none)
  int program_fd = -1;        // a player program holding the movie
  void* list = nullptr;       // the list state (sound_list.cpp)

  // Read buffer: bytes [pos, data.size()) not yet taken.
  std::vector<uint8_t> data;
  size_t pos = 0;
  bool source_done = false;

  bool got_once = false;  // the first SFileGet has reported
  int64_t read = 0, produced = 0;  // source frames read, output frames delivered

  // Rate raising: the source frame read ahead, its index and output position, and the
  // current value and step of each channel in 10-bit fixed point.
  bool ahead_started = false;
  bool ahead_valid = false;
  int64_t ahead_index = 0, ahead_pos = 0;
  int32_t ahead[2] = {};
  int64_t current[2] = {}, step[2] = {};
};

inline SFileState* SState(SFile* f) { return static_cast<SFileState*>(f->state); }

// Reads the next source frame as two values in the signed 16-bit range; false at the end.
bool ReadSourceFrame(SFile* f, int32_t out[2]);
// Clears the buffer and the conversion state (the reader is rewound by the caller).
void ClearReadState(SFile* f);

// Milliseconds from a time argument: positive milliseconds, negative a 1-based frame number
// (its beginning for a start, its end for an end) at `frame_duration` hundredths of a
// millisecond per frame; no frame duration counts frames as 0.
int64_t SoundTimeMs(int32_t t, int32_t frame_duration, bool is_end);

// Readers of each kind (null when the name is not of the kind).
struct SoundFormat {
  int32_t rate = 0, bits = 0, channels = 0;
  SampleCoding coding = SampleCoding::kSigned16;
  uint64_t data_start = 0, total = 0;
  int32_t buffer_size = 16384;
};
// Parses a RIFF WAVE file from the chunk layer; false (file left alone) when it is not a
// wave file this reader takes.
class ByteSource;
bool ParseWaveHeader(ByteSource* source, SoundFormat* format);
std::unique_ptr<SoundReader> FileSoundReader(std::unique_ptr<ByteSource> source, uint64_t start);

}  // namespace input
