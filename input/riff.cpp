/*
 * Puts files and memory blocks behind one random-access interface and walks RIFF chunks over
 * either. The walker keeps a position and an end clipped to the source's size; each step reads one
 * header, cuts the data to that end and moves past the padding. It does not descend into lists: a
 * caller starts a second walker on the list's data.
 */
#include "input/riff.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace input {
namespace {

class FileSource : public ByteSource {
 public:
  // The size is taken once, here, and bounds every later read; the object owns the descriptor and
  // closes it.
  explicit FileSource(int fd) : fd_(fd), size_(veld::platform::FileSizeOf(fd)) {}
  ~FileSource() override { veld::platform::FileClose(fd_); }
  size_t ReadAt(uint64_t offset, void* dest, size_t count) override {
    if (offset >= size_) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - offset));
    return veld::platform::FileReadAt(fd_, dest, count, offset);
  }
  uint64_t Size() const override { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

class MemoryBytes : public ByteSource {
 public:
  MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t ReadAt(uint64_t offset, void* dest, size_t count) override {
    if (offset >= size_) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - offset));
    if (count) std::memcpy(dest, data_ + offset, count);
    return count;
  }
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

}  // namespace

std::string FourCCText(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char((code >> (8 * i)) & 0xFF);
    s[size_t(i)] = (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  const int fd = veld::platform::FileOpen(path.c_str(), veld::platform::FileAccess::kRead,
                                    veld::platform::FileDisposition::kOpenExisting, veld::platform::FileShare::kRead);
  if (fd == veld::platform::kInvalidFile) return nullptr;
  return std::make_unique<FileSource>(fd);
}

std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size) {
  return std::make_unique<MemoryBytes>(data, size);
}

RiffWalker::RiffWalker(ByteSource* source, uint64_t begin, uint64_t end)
    : source_(source), pos_(begin), end_(std::min(end, source->Size())) {}

bool RiffWalker::Next(RiffChunk* chunk) {
  uint8_t head[12];
  if (pos_ + 8 > end_ || !source_->ReadExact(pos_, head, 8)) return false;
  chunk->id = Le32(head);
  chunk->header = pos_;
  chunk->list_type = 0;
  uint64_t size = Le32(head + 4);
  uint64_t data = pos_ + 8;
  // Worked out from the header's size before the list type is taken off: data at 100 with size 5
  // gives 106, pad byte included.
  const uint64_t next = data + size + (size & 1);
  if ((chunk->id == kRiff || chunk->id == kList) && size >= 4 && data + 4 <= end_ &&
      source_->ReadExact(data, head + 8, 4)) {
    chunk->list_type = Le32(head + 8);
    data += 4;
    size -= 4;
  }
  chunk->data = data;
  // An oversized chunk is cut here and leaves pos_ at end_, so the following call returns false.
  chunk->size = std::min(size, end_ - data);
  pos_ = std::min(next, end_);
  return true;
}

// A chunk longer than the limit is cut and still succeeds. On failure the buffer keeps its new
// length, so its contents must not be used.
bool ReadChunkData(ByteSource* source, const RiffChunk& chunk, size_t limit, std::vector<uint8_t>* out) {
  const size_t n = size_t(std::min<uint64_t>(chunk.size, limit));
  out->resize(n);
  return source->ReadExact(chunk.data, out->data(), n);
}

}  // namespace input
