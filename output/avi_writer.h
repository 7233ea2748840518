// AVI files written front to back: one video stream (uncompressed DIB frames of 8 or 24 bits
// with their palette changes, or Motion-JPEG frames) and an optional PCM sound stream,
// interleaved in the order they are put. The first RIFF carries an idx1 index. A file that
// outgrows the RIFF size limit goes on in 'AVIX' RIFFs; each part's 'movi' list then ends
// with standard indexes ('ix00', 'ix01') and the stream headers get super indexes ('indx'),
// so files past 1, 2 and 4 GB stay readable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "output/riff_writer.h"

namespace veld::output {

// The size one RIFF of an AVI file may reach: 1 GiB.
constexpr uint64_t kAviRiffLimit = uint64_t{1} << 30;
// Changes the limit for writers created afterwards (tests force small files into several
// RIFFs); 0 restores the default.
void SetAviRiffLimit(uint64_t bytes);
uint64_t AviRiffLimit();

struct AviVideoSpec {
  int32_t width = 0, height = 0;
  uint16_t bits = 24;  // 8 or 24 for DIB frames; Motion-JPEG frames count as 24
  bool mjpeg = false;
  uint32_t rate = 30, scale = 1;
};

struct AviSoundSpec {
  uint32_t sample_rate = 0;
  uint16_t bits = 16, channels = 1;
  uint32_t initial_frames = 0;  // samples the sound runs ahead of the pictures
};

class AviWriter {
 public:
  bool Create(const std::string& path, const AviVideoSpec& video);
  // Adds the sound stream; once, before or after the first frames.
  void SetSound(const AviSoundSpec& sound);
  bool HasSound() const { return has_sound_; }
  uint32_t BlockBytes() const { return block_; }

  // One frame's bytes (a bottom-up DIB or a JPEG picture), stored as a key frame. For 8-bit
  // frames `palette` (256 x R, G, B) is the frame's palette: the first becomes the format's
  // colour table and each change is recorded before the frame it belongs to. Returns the
  // bytes the frame's data took (0 on a write failure).
  uint32_t PutFrame(const uint8_t* data, size_t size, const uint8_t (*palette)[3]);
  // PCM bytes, whole blocks. Returns the bytes written (0 on failure).
  uint32_t PutSound(const uint8_t* data, size_t size);

  // Writes the indexes and the headers and closes the file; false when a write failed.
  bool Finish();
  bool ok() const { return file_.ok() && !failed_; }
  uint32_t Parts() const { return uint32_t(parts_.size()); }

 private:
  struct Entry {
    uint32_t id, flags;
    uint64_t header;  // offset of the chunk's header
    uint32_t size;
  };
  struct IndexRef {
    uint64_t offset;
    uint32_t size, duration;
  };
  struct Part {
    uint64_t riff = 0, movi = 0;
    std::vector<Entry> video, sound;
  };
  void WriteChunk(uint32_t id, const void* data, size_t size, uint32_t flags, int stream);
  void EndPart(bool last);
  void WriteStandardIndex(const std::vector<Entry>& entries, uint32_t id, uint64_t movi, uint32_t duration,
                          std::vector<IndexRef>* refs);
  std::vector<uint8_t> BuildHeaders() const;

  RiffWriter file_;
  AviVideoSpec video_;
  AviSoundSpec sound_;
  bool has_sound_ = false, failed_ = false, palette_changes_ = false, have_palette_ = false;
  uint32_t block_ = 0;
  uint64_t limit_ = kAviRiffLimit;
  uint32_t frames_ = 0, first_part_frames_ = 0, largest_ = 0;
  uint64_t sound_bytes_ = 0;
  uint8_t palette_[256][3] = {};        // in force
  uint8_t first_palette_[256][3] = {};  // the format's colour table
  std::vector<Part> parts_;
  std::vector<Entry> idx1_;
  std::vector<IndexRef> video_refs_, sound_refs_;
  bool multi_ = false;
};

}  // namespace veld::output
