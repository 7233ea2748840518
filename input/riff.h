// The RIFF chunk layer: chunk headers, lists and four-character codes over any byte source
// (a file or a block of memory). Every read is bounded by the source's size and by the
// enclosing chunk, so damaged sizes cannot lead outside the data.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace input {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = FourCC('L', 'I', 'S', 'T');
std::string FourCCText(uint32_t code);

// Random-access bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes copied (fewer at the end of the data).
  virtual size_t ReadAt(uint64_t offset, void* dest, size_t count) = 0;
  virtual uint64_t Size() const = 0;
  // Reads exactly `count` bytes or fails.
  bool ReadExact(uint64_t offset, void* dest, size_t count) { return ReadAt(offset, dest, count) == count; }
};

// A file opened for reading; null when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
// A view of memory that must outlive the source.
std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size);

struct RiffChunk {
  uint32_t id = 0;
  uint32_t list_type = 0;  // for RIFF and LIST chunks: the type after the header
  uint64_t header = 0;     // offset of the chunk's id
  uint64_t data = 0;       // offset of the data (after the list type for lists)
  uint64_t size = 0;       // bytes of data (without the list type), cut to the parent's end
  bool IsList() const { return list_type != 0; }
  uint64_t End() const { return data + size; }
};

// Walks the chunks between two offsets; chunks of odd length are followed by a pad byte.
class RiffWalker {
 public:
  RiffWalker(ByteSource* source, uint64_t begin, uint64_t end);
  // The next chunk; false at the end or when no whole chunk header is left.
  bool Next(RiffChunk* chunk);

 private:
  ByteSource* source_;
  uint64_t pos_, end_;
};

// A chunk's data, at most `limit` bytes; false when the bytes are not all there.
bool ReadChunkData(ByteSource* source, const RiffChunk& chunk, size_t limit, std::vector<uint8_t>* out);

}  // namespace input
