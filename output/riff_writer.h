// Writing RIFF files front to back: chunks and nested lists whose sizes are filled in when
// they end, over a buffered file. Shares the four-character codes of the RIFF reader
// (input/riff.h), which reads what this writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/riff.h"
#include "util/endian.h"

namespace veld::output {

using input::FourCC;

class RiffWriter {
 public:
  RiffWriter() = default;
  ~RiffWriter();
  RiffWriter(const RiffWriter&) = delete;
  RiffWriter& operator=(const RiffWriter&) = delete;

  // Creates (or empties) the file; false when it cannot be created.
  bool Create(const std::string& path);
  // True while every write so far succeeded and every chunk and list size fitted its 32 bits.
  bool ok() const { return ok_; }
  // Bytes written so far: the offset the next byte lands at.
  uint64_t Pos() const { return pos_; }

  // Starts a RIFF or LIST with its type; returns the offset of its header.
  uint64_t BeginList(uint32_t id, uint32_t type);
  // Ends the innermost open list: fills in its size.
  void EndList();
  // Offset of the header of the innermost open list.
  uint64_t ListHeader() const { return lists_.empty() ? 0 : lists_.back(); }
  // A whole chunk (header, data, pad byte to an even length); returns the header's offset.
  uint64_t Chunk(uint32_t id, const void* data, size_t size);
  // A chunk written in pieces: its header now, its size (and pad byte) at EndChunk.
  uint64_t BeginChunk(uint32_t id);
  void EndChunk();
  // Raw bytes at the end.
  void Write(const void* data, size_t size);
  // Rewrites bytes written before.
  void Patch(uint64_t offset, const void* data, size_t size);
  void Patch32(uint64_t offset, uint32_t value);

  // Writes what is buffered and closes the file; false when any write failed.
  bool Close();

 private:
  void Flush();
  // Fills in a chunk's or list's size; a size past 32 bits fails the file.
  void PatchSize(uint64_t offset, uint64_t size);
  int fd_ = -1;
  bool ok_ = false;
  uint64_t pos_ = 0;        // end of the data, buffered bytes included
  uint64_t buffer_at_ = 0;  // file offset of buffer_[0]
  std::vector<uint8_t> buffer_;
  std::vector<uint64_t> lists_;
  uint64_t chunk_ = 0;  // header of the chunk begun
};

}  // namespace veld::output
