/*
 * Builds a RIFF file through a 1 MiB buffer, writing headers with a zero size and patching the
 * real size in when the list or chunk ends. Open lists form a stack, so they nest, while a single
 * offset tracks the chunk begun in pieces. The first failure clears ok_, after which writes and
 * patches do nothing, so callers may check just the result of Close.
 */
#include "output/riff_writer.h"

#include <cstdint>
#include <cstring>

#include "platform/file.h"

namespace veld::output {
namespace {
constexpr size_t kBufferBytes = size_t{1} << 20;
}

RiffWriter::~RiffWriter() {
  // Bytes still in the buffer are dropped here; only Close flushes them.
  if (fd_ != platform::kInvalidFile) platform::FileClose(fd_);
}

bool RiffWriter::Create(const std::string& path) {
  fd_ = platform::FileOpen(path.c_str(), platform::FileAccess::kReadWrite, platform::FileDisposition::kCreateAlways,
                           platform::FileShare::kRead);
  ok_ = fd_ != platform::kInvalidFile;
  pos_ = buffer_at_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  lists_.clear();
  return ok_;
}

void RiffWriter::Flush() {
  if (buffer_.empty()) return;
  if (ok_ && platform::FileWriteAt(fd_, buffer_.data(), buffer_.size(), buffer_at_) != buffer_.size()) ok_ = false;
  // Advances even after a failed write, which keeps pos_ equal to buffer_at_ plus the buffered
  // size.
  buffer_at_ += buffer_.size();
  buffer_.clear();
}

void RiffWriter::Write(const void* data, size_t size) {
  if (!ok_ || size == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  // A block as large as the buffer goes straight to the file, after the flush that puts earlier
  // bytes in front of it.
  if (size >= kBufferBytes) {
    Flush();
    if (ok_ && platform::FileWriteAt(fd_, p, size, buffer_at_) != size) ok_ = false;
    buffer_at_ += size;
    pos_ += size;
    return;
  }
  if (buffer_.size() + size > kBufferBytes) Flush();
  buffer_.insert(buffer_.end(), p, p + size);
  pos_ += size;
}

void RiffWriter::Patch(uint64_t offset, const void* data, size_t size) {
  if (!ok_) return;
  // The range is still in memory: with buffer_at_ 1048576, offset 1048580 is buffer index 4.
  if (offset >= buffer_at_ && offset + size <= pos_) {
    std::memcpy(buffer_.data() + (offset - buffer_at_), data, size);
    return;
  }
  // Flushing first matters when the range straddles the start of the buffer: a later flush would
  // overwrite the patched bytes with the old ones.
  Flush();
  if (ok_ && platform::FileWriteAt(fd_, data, size, offset) != size) ok_ = false;
}

void RiffWriter::Patch32(uint64_t offset, uint32_t value) {
  uint8_t b[4];
  StoreLE32(b, value);
  Patch(offset, b, 4);
}

void RiffWriter::PatchSize(uint64_t offset, uint64_t size) {
  // A size past its 32 bits would wrap into a wrong one: the file fails instead.
  if (size > UINT32_MAX) ok_ = false;
  Patch32(offset, uint32_t(size));
}

uint64_t RiffWriter::BeginList(uint32_t id, uint32_t type) {
  const uint64_t at = pos_;
  uint8_t b[12];
  StoreLE32(b, id);
  StoreLE32(b + 4, 0);
  StoreLE32(b + 8, type);
  Write(b, 12);
  lists_.push_back(at);
  return at;
}

void RiffWriter::EndList() {
  if (lists_.empty()) return;
  // The size excludes the id and size fields but counts the type: a list at 0 ending at 100 stores
  // 92.
  const uint64_t at = lists_.back();
  lists_.pop_back();
  // A list's contents are chunks of even length, so it needs no pad byte of its own.
  PatchSize(at + 4, pos_ - at - 8);
}

uint64_t RiffWriter::Chunk(uint32_t id, const void* data, size_t size) {
  const uint64_t at = pos_;
  if (size > UINT32_MAX) ok_ = false;
  uint8_t b[8];
  StoreLE32(b, id);
  StoreLE32(b + 4, uint32_t(size));
  Write(b, 8);
  Write(data, size);
  // The pad byte is not counted in the stored size: 5 data bytes store 5 but take 14 with header
  // and pad.
  if (size & 1) {
    const uint8_t pad = 0;
    Write(&pad, 1);
  }
  return at;
}

uint64_t RiffWriter::BeginChunk(uint32_t id) {
  // Only one such chunk can be open, since a second call overwrites this offset.
  chunk_ = pos_;
  uint8_t b[8];
  StoreLE32(b, id);
  StoreLE32(b + 4, 0);
  Write(b, 8);
  return chunk_;
}

void RiffWriter::EndChunk() {
  // Taken before the pad byte moves pos_, so the stored size covers the data alone.
  const uint64_t size = pos_ - chunk_ - 8;
  PatchSize(chunk_ + 4, size);
  if (size & 1) {
    const uint8_t pad = 0;
    Write(&pad, 1);
  }
}

bool RiffWriter::Close() {
  Flush();
  if (fd_ != platform::kInvalidFile) {
    platform::FileClose(fd_);
    fd_ = platform::kInvalidFile;
  }
  return ok_;
}

}  // namespace veld::output
