/*
 * Stores equal-sized records back to back in a temporary file, so that a record's place is its
 * index times its size. Open must succeed before Append or Read, which otherwise return false.
 */
#include "tools/tovconv/frame_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tovconv {
namespace {

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent, and open needs a folder, hence ".".
  return folder.empty() ? "." : folder;
}

}  // namespace

FrameStore::~FrameStore() {
  if (fd_ >= 0) ::close(fd_);
}

bool FrameStore::Open(const std::string& beside, size_t record_bytes) {
  // A store opens only once; a second call would lose the first descriptor.
  if (fd_ >= 0 || record_bytes == 0) return false;
  const std::string folder = FolderOf(beside);
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // File systems without unnamed files: a named one, unlinked at once.
    std::string name = folder + "/.tovconv-frames-XXXXXX";
    // mkostemp replaces the X characters in `name` itself, which unlink then uses.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    ::unlink(name.c_str());
  }
  record_ = record_bytes;
  count_ = 0;
  return true;
}

bool FrameStore::Append(const uint8_t* record) {
  if (fd_ < 0) return false;
  const off_t at = off_t(count_ * record_);
  size_t done = 0;
  // A write may take only part of the record, so the loop goes on from `done`.
  while (done < record_) {
    const ssize_t n = ::pwrite(fd_, record + done, record_ - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  // Counted only when complete: after a failure the next Append writes over the same place.
  ++count_;
  return true;
}

bool FrameStore::Read(uint64_t index, uint8_t* record) const {
  if (fd_ < 0 || index >= count_) return false;
  const off_t at = off_t(index * record_);
  size_t done = 0;
  while (done < record_) {
    const ssize_t n = ::pread(fd_, record + done, record_ - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended inside the record, which is a failure as well.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace tovconv
