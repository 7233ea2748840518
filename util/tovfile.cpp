// TOVFile: opening, the shared buffer, raw byte transfers, flushing and positions.
#include "util/tovfile.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "util/alloc.h"
#include "util/tovfile_internal.h"

namespace veld::util::tovfile {

namespace {

// Maps one buffer onto a moving disk position. While reading, the buffer mirrors the buffer_fill
// bytes just before file_position and buffer_index walks through them; while writing, buffer_index
// bytes wait to go out at file_position. TOVFileGetNB and TOVFilePutNB first switch the mode with
// ToReading or ToWriting, then create the buffer through EnsureBuffer on first use. DiskRead and
// DiskWrite advance file_position, and TOVFileGetPos derives the caller's position from these
// fields, so code that changes one has to keep the others in step.
uint32_t Capacity(const TOVFile* f) { return f->buffer ? f->buffer_size : 0; }

TOVFile* NewRecord(int32_t buffer_size, const char* name) {
  if (!name || std::strlen(name) >= TOVFILE_NAME_SIZE) return nullptr;
  auto* f = static_cast<TOVFile*>(utilmalloc(sizeof(TOVFile)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  f->handle = veld::platform::kInvalidFile;
  std::strcpy(f->name, name);
  f->buffer_size = buffer_size < 0 ? 0u - uint32_t(buffer_size) : uint32_t(buffer_size);
  f->known_size = kUnknownSize;
  return f;
}

TOVFile* Create(int32_t buffer_size, const char* name, veld::platform::FileShare share) {
  TOVFile* f = NewRecord(buffer_size, name);
  if (!f) return nullptr;
  f->handle = veld::platform::FileOpen(name, veld::platform::FileAccess::kReadWrite,
                                 veld::platform::FileDisposition::kCreateAlways, share);
  if (f->handle < 0) {
    utilfree(f);
    return nullptr;
  }
  f->mode = kWriting;
  f->buffer_fill = f->buffer_size;
  return f;
}

}  // namespace

namespace {

// Disk transfers at the file position, which advances by what was transferred.
size_t DiskRead(TOVFile* f, void* dst, size_t count) {
  const size_t got = veld::platform::FileReadAt(f->handle, dst, count, f->file_position);
  f->file_position += got;
  return got;
}

size_t DiskWrite(TOVFile* f, const void* src, size_t count) {
  const size_t put = veld::platform::FileWriteAt(f->handle, src, count, f->file_position);
  f->file_position += put;
  if (put < count) f->write_error = 1;
  if (f->known_size != kUnknownSize && f->file_position > f->known_size) f->known_size = f->file_position;
  return put;
}

void WriteOutBuffer(TOVFile* f) {
  if (f->buffer_index) DiskWrite(f, f->buffer, f->buffer_index);
  f->buffer_index = 0;
}

}  // namespace

void EnsureBuffer(TOVFile* f) {
  if (f->buffer || f->buffer_size == 0) return;
  f->buffer = static_cast<uint8_t*>(utilmalloc(f->buffer_size));
  if (!f->buffer) {
    // Without memory the file runs unbuffered: size 0 makes Capacity 0, and transfers go straight
    // to disk.
    f->buffer_size = f->buffer_fill = f->buffer_index = 0;
    return;
  }
  if (f->mode == kWriting) {
    f->buffer_fill = f->buffer_size;
  } else {
    f->buffer_fill = f->buffer_index = 0;
  }
}

void ToReading(TOVFile* f) {
  if (f->mode == kReading) return;
  // Taken before the flush, which completes a partly written byte; TOVFileSetPos below then puts
  // the reader back on that byte.
  const uint64_t pos = TOVFileGetPos(f);
  // Has to come before the mode changes, since the flush writes waiting bytes out in writing mode.
  TOVFileFlush(f, 0);
  f->mode = kReading;
  f->buffer_fill = f->buffer_index = 0;
  TOVFileSetPos(f, uint32_t(pos), uint32_t(pos >> 32));
}

void ToWriting(TOVFile* f) {
  if (f->mode == kWriting) return;
  // With file_position 4096, 4096 bytes buffered and 100 of them read, this is 100. TOVFileSetPos
  // moves file_position back there, so the next write lands where the caller stopped reading.
  const uint64_t pos = TOVFileGetPos(f);
  f->buffer_index = 0;
  // Cleared before TOVFileSetPos, whose flush in writing mode would otherwise pad and write out
  // bits left from reading.
  f->bit_count = 0;
  f->pending_byte = 0;
  f->mode = kWriting;
  f->buffer_fill = Capacity(f);
  TOVFileSetPos(f, uint32_t(pos), uint32_t(pos >> 32));
}

}  // namespace veld::util::tovfile

using namespace veld::util::tovfile;

extern "C" TOVFile* TOVFileOpen(int32_t buffer_size, const char* name, int32_t mode) {
  if (mode != TOVFILE_MODE_READ && mode != TOVFILE_MODE_READWRITE) return nullptr;
  TOVFile* f = NewRecord(buffer_size, name);
  if (!f) return nullptr;
  const auto access = mode == TOVFILE_MODE_READ ? veld::platform::FileAccess::kRead : veld::platform::FileAccess::kReadWrite;
  f->handle = veld::platform::FileOpen(name, access, veld::platform::FileDisposition::kOpenExisting, veld::platform::FileShare::kRead);
  if (f->handle < 0) {
    utilfree(f);
    return nullptr;
  }
  f->mode = kReading;
  return f;
}

extern "C" TOVFile* TOVFileCreate(int32_t buffer_size, const char* name) {
  return Create(buffer_size, name, veld::platform::FileShare::kNone);
}

extern "C" TOVFile* TOVFileCreateWithRead(int32_t buffer_size, const char* name) {
  return Create(buffer_size, name, veld::platform::FileShare::kRead);
}

extern "C" void TOVFileClose(TOVFile* f) {
  if (!f) return;
  if (f->handle >= 0) {
    TOVFileFlush(f, 0);
    veld::platform::FileClose(f->handle);
    f->handle = veld::platform::kInvalidFile;
  }
  utilfree(f->buffer);
  utilfree(f);
}

extern "C" void TOVFileFlush(TOVFile* f, int commit) {
  if (Closed(f)) return;
  if (f->mode == kWriting) {
    if (f->bit_count) TOVFilePutBits(f, 0, 8 - f->bit_count);
    f->bit_count = 0;
    WriteOutBuffer(f);
  }
  if (commit) veld::platform::FileSync(f->handle);
}

extern "C" uint32_t TOVFileGetNB(TOVFile* f, void* dest, uint32_t count) {
  if (Closed(f) || count == 0) return 0;
  ToReading(f);
  EnsureBuffer(f);
  auto* out = static_cast<uint8_t*>(dest);
  uint32_t done = 0;
  for (;;) {
    // With 1000 unread bytes and a 4096-byte buffer, a request for 5000 takes the 1000, refills
    // and copies 4000; one for 6000 reads the remaining 5000 directly.
    const uint32_t take = std::min(f->buffer_fill - f->buffer_index, count - done);
    if (take) {
      std::memcpy(out + done, f->buffer + f->buffer_index, take);
      f->buffer_index += take;
      done += take;
    }
    if (done == count) break;
    const uint32_t rest = count - done;
    if (f->buffer && rest < f->buffer_size) {
      f->buffer_fill = uint32_t(DiskRead(f, f->buffer, f->buffer_size));
      f->buffer_index = 0;
      // A short refill loops on; an empty one ends the request with fewer bytes than asked.
      if (f->buffer_fill == 0) break;
    } else {
      // Large requests go straight to the destination; the buffer no longer mirrors the
      // bytes before the file position.
      f->buffer_fill = f->buffer_index = 0;
      done += uint32_t(DiskRead(f, out + done, rest));
      break;
    }
  }
  return done;
}

extern "C" uint32_t TOVFilePutNB(TOVFile* f, const void* src, uint32_t count) {
  if (Closed(f) || count == 0) return 0;
  ToWriting(f);
  EnsureBuffer(f);
  const auto* in = static_cast<const uint8_t*>(src);
  const uint32_t capacity = Capacity(f);
  uint32_t done = 0;
  for (;;) {
    const uint32_t rest = count - done;
    // Copying is skipped when nothing waits and the rest would fill the buffer anyway. With 1000
    // bytes waiting in 4096, a put of 10000 copies 3096, writes the buffer out, then writes 6904
    // directly; a put of 5000 keeps its last 1904 in the buffer.
    if (capacity && !(f->buffer_index == 0 && rest >= capacity)) {
      const uint32_t take = std::min(capacity - f->buffer_index, rest);
      std::memcpy(f->buffer + f->buffer_index, in + done, take);
      f->buffer_index += take;
      done += take;
      if (done == count) break;
    }
    WriteOutBuffer(f);
    if (count - done < capacity) continue;
    DiskWrite(f, in + done, count - done);
    break;
  }
  // A short transfer shows in write_error, not in this count.
  return count;
}

extern "C" uint32_t TOVFileBitPos(TOVFile* f) { return Closed(f) ? 0 : f->bit_count; }

extern "C" uint64_t TOVFileGetPos(TOVFile* f) {
  if (Closed(f)) return 0;
  if (f->mode == kWriting) return f->file_position + f->buffer_index;
  // A byte whose bits are partly taken is already behind buffer_index, so it is counted back:
  // file_position 4096 with 4096 buffered, index 11 and 3 bits taken gives 10.
  return f->file_position - f->buffer_fill + f->buffer_index - (f->bit_count ? 1 : 0);
}

extern "C" uint64_t TOVFileSetPos(TOVFile* f, uint32_t low, uint32_t high) {
  if (Closed(f)) return 0;
  const uint64_t target = (uint64_t(high) << 32) | low;
  const uint64_t before = TOVFileGetPos(f);
  if (target == before) return before;
  if (f->known_size != kUnknownSize && before > f->known_size) f->known_size = before;
  if (f->mode == kWriting) {
    // The waiting bytes belong at the old file_position, so they go out before it moves.
    TOVFileFlush(f, 0);
  } else {
    const uint64_t start = f->file_position - f->buffer_fill;
    // A target still in the buffer needs no disk access. One equal to file_position leaves the
    // buffer used up, and the next read goes to disk.
    if (f->buffer && target >= start && target <= f->file_position) {
      f->buffer_index = uint32_t(target - start);
      f->bit_count = 0;
      return before;
    }
    f->buffer_fill = f->buffer_index = 0;
  }
  f->file_position = target;
  f->bit_count = 0;
  return before;
}

extern "C" uint64_t TOVFileSize(TOVFile* f) {
  if (Closed(f)) return 0;
  if (f->known_size == kUnknownSize) f->known_size = veld::platform::FileSizeOf(f->handle);
  // Bytes still waiting in the buffer can reach past the size known from disk.
  return std::max(f->known_size, TOVFileGetPos(f));
}

extern "C" int TOVFileAtEnd(TOVFile* f) {
  if (Closed(f)) return 1;
  return TOVFileGetPos(f) >= TOVFileSize(f) ? 1 : 0;
}

extern "C" int TOVFileIsInBuffer(TOVFile* f, uint64_t position) {
  if (Closed(f) || f->mode != kReading || !f->buffer) return 0;
  // The end is excluded, unlike in TOVFileSetPos: the byte at file_position has not been loaded.
  return position >= f->file_position - f->buffer_fill && position < f->file_position ? 1 : 0;
}

extern "C" void TOVFileByteAlign(TOVFile* f) {
  if (Closed(f)) return;
  if (f->mode == kWriting) {
    if (f->bit_count) TOVFilePutBits(f, 0, 8 - f->bit_count);
  }
  // While reading, this skips the remaining bits, since TOVFileGetPos no longer counts the byte
  // back.
  f->bit_count = 0;
}

extern "C" void TOVFileAlign(TOVFile* f, uint32_t boundary) {
  if (Closed(f)) return;
  TOVFileByteAlign(f);
  if (boundary == 0) return;
  const uint64_t pos = TOVFileGetPos(f);
  const uint64_t rem = pos % boundary;
  if (rem == 0) return;
  const uint64_t target = pos + (boundary - rem);
  const uint64_t size = TOVFileSize(f);
  // At position 10 with boundary 4 the target is 12. A file of 12 bytes or more is just
  // repositioned; one of 11 keeps byte 10 and gets one zero.
  if (target <= size) {
    TOVFileSetPos(f, uint32_t(target), uint32_t(target >> 32));
    return;
  }
  TOVFileSetPos(f, uint32_t(size), uint32_t(size >> 32));
  static const uint8_t zeros[256] = {};
  for (uint64_t left = target - size; left > 0;) {
    const uint32_t n = uint32_t(std::min<uint64_t>(left, sizeof zeros));
    TOVFilePutNB(f, zeros, n);
    left -= n;
  }
}
