// AVI files: the headers of the video and sound streams, the frame index (idx1 with offsets
// from the 'movi' list or from the file start, OpenDML super and standard indexes for files
// beyond 2 and 4 GB, or a scan of the 'movi' lists when there is no index), palette changes,
// and the frames' bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/riff.h"

namespace input {

struct AviFrameEntry {
  uint64_t offset = 0;  // of the frame's data
  uint32_t size = 0;    // 0: a dropped frame, which repeats the one before
  uint32_t palette_changes = 0;  // palette changes to apply before this frame (count of entries in palettes)
};

struct AviPaletteChange {
  uint64_t offset = 0;
  uint32_t size = 0;
};

struct AviVideoStream {
  uint32_t handler = 0;
  uint32_t scale = 0, rate = 0, start = 0, length = 0;
  int32_t rect[4] = {};            // left, top, right, bottom
  std::vector<uint8_t> format;     // the bitmap header with its palette
};

struct AviSoundStream {
  bool present = false;
  uint32_t scale = 0, rate = 0, start = 0, length = 0, sample_size = 0;
  std::vector<uint8_t> format;     // the wave format
};

class AviFile {
 public:
  // Reads the headers and the index; null (with a reason) when the source is not an AVI
  // file with a video stream.
  static std::unique_ptr<AviFile> Open(std::unique_ptr<ByteSource> source, std::string* error);

  const AviVideoStream& Video() const { return video_; }
  const AviSoundStream& Sound() const { return sound_; }
  // Every sound stream in header order (the first is Sound()), with its stream number.
  size_t SoundStreamCount() const { return sounds_.size(); }
  const AviSoundStream& SoundStream(size_t i) const { return sounds_[i]; }
  int SoundStreamNumber(size_t i) const { return sound_numbers_[i]; }
  uint32_t FrameCount() const { return uint32_t(frames_.size()); }
  const AviFrameEntry& Frame(uint32_t i) const { return frames_[i]; }
  const std::vector<AviPaletteChange>& PaletteChanges() const { return palettes_; }
  // How the index was found: "idx1", "idx1-absolute", "odml" or "scan".
  const std::string& IndexKind() const { return index_kind_; }

  // The bytes of frame i (empty for a dropped frame); false when they cannot be read.
  bool ReadFrame(uint32_t i, std::vector<uint8_t>* out);
  bool ReadPaletteChange(uint32_t i, std::vector<uint8_t>* out);
  ByteSource* Source() { return source_.get(); }
  // The 'movi' lists in file order and the number of the first sound stream (-1: none),
  // for readers of the sound chunks.
  const std::vector<RiffChunk>& MoviLists() const { return movis_; }
  int SoundNumber() const { return sound_number_; }

 private:
  bool ReadHeaders(const RiffChunk& riff, std::string* error);
  bool ReadStreamList(const RiffChunk& strl, int stream_number);
  bool ReadSuperIndex(const std::vector<uint8_t>& indx);
  bool ReadIdx1(const RiffChunk& idx1, uint64_t movi_base);
  void ScanMovi(const RiffChunk& movi);
  void AddChunk(uint32_t id, uint64_t data, uint32_t size);

  std::unique_ptr<ByteSource> source_;
  AviVideoStream video_;
  AviSoundStream sound_;
  std::vector<AviSoundStream> sounds_;
  std::vector<int> sound_numbers_;
  int video_number_ = -1;
  int sound_number_ = -1;
  std::vector<RiffChunk> movis_;
  std::vector<uint8_t> video_super_index_;
  bool video_palette_changes_ = false;  // the stream header's flag: palettes change in the stream
  std::vector<AviFrameEntry> frames_;
  std::vector<AviPaletteChange> palettes_;
  std::string index_kind_;
};

}  // namespace input
