// Plain file operations over file descriptors, as the buffered file needs them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace veld::platform {

enum class FileAccess { kRead, kReadWrite };
enum class FileDisposition { kOpenExisting, kCreateAlways };
// Who else may use the file while it is open. Advisory only on this platform: other
// processes are not kept out.
enum class FileShare { kNone, kRead };

constexpr int kInvalidFile = -1;

// Opens or creates a file and marks it for sequential reading. Returns a descriptor or
// kInvalidFile.
int FileOpen(const char* name, FileAccess access, FileDisposition disposition, FileShare share);
void FileClose(int fd);

// Transfers up to count bytes at the given offset, retrying partial transfers and
// interruptions. Return the bytes transferred (fewer at the end of the file or on error).
size_t FileReadAt(int fd, void* dst, size_t count, uint64_t offset);
size_t FileWriteAt(int fd, const void* src, size_t count, uint64_t offset);

// Current size in bytes, or 0 when it cannot be learned.
uint64_t FileSizeOf(int fd);
bool FileSync(int fd);

// 0 success, 1 no such file, 2 any other failure.
int FileErase(const char* name);
// Renames existing_name to new_name; never replaces a file that already has the new name.
// 0 success, 1 no such file, 2 any other failure.
int FileRename(const char* new_name, const char* existing_name);

}  // namespace veld::platform
