// File operations over POSIX descriptors. Transfers use positioned reads and writes, so the
// caller's idea of the position is the only one and seeking costs nothing.
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veld::platform {

int FileOpen(const char* name, FileAccess access, FileDisposition disposition, FileShare) {
  if (!name || !*name) return kInvalidFile;
  int flags = O_CLOEXEC | (access == FileAccess::kRead ? O_RDONLY : O_RDWR);
  if (disposition == FileDisposition::kCreateAlways) flags |= O_CREAT | O_TRUNC;
  int fd;
  do {
    fd = ::open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidFile;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kInvalidFile;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

void FileClose(int fd) {
  if (fd >= 0) ::close(fd);
}

size_t FileReadAt(int fd, void* dst, size_t count, uint64_t offset) {
  size_t done = 0;
  auto* out = static_cast<unsigned char*>(dst);
  while (done < count) {
    ssize_t got = ::pread(fd, out + done, count - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

size_t FileWriteAt(int fd, const void* src, size_t count, uint64_t offset) {
  size_t done = 0;
  auto* in = static_cast<const unsigned char*>(src);
  while (done < count) {
    ssize_t put = ::pwrite(fd, in + done, count - done, off_t(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += size_t(put);
  }
  return done;
}

uint64_t FileSizeOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  return uint64_t(st.st_size);
}

bool FileSync(int fd) { return fsync(fd) == 0; }

int FileErase(const char* name) {
  if (!name) return 2;
  if (::unlink(name) == 0) return 0;
  return errno == ENOENT ? 1 : 2;
}

int FileRename(const char* new_name, const char* existing_name) {
  if (!new_name || !existing_name) return 2;
  struct stat st;
  if (lstat(existing_name, &st) != 0) return errno == ENOENT ? 1 : 2;
  // The target must not exist: a rename never silently replaces another file.
  if (renameat2(AT_FDCWD, existing_name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno == ENOENT && lstat(existing_name, &st) != 0 ? 1 : 2;
  // File systems without the no-replace flag: check, then rename.
  if (lstat(new_name, &st) == 0) return 2;
  if (::rename(existing_name, new_name) == 0) return 0;
  return 2;
}

}  // namespace veld::platform
