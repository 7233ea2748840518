// TOVFile extras: text lines, the stored name, file times, erasing and renaming.
#include <cstring>

#include "platform/file.h"
#include "platform/filetime.h"
#include "util/tovfile.h"
#include "util/tovfile_internal.h"

using namespace veld::util::tovfile;

// Stops at capacity - 1 bytes to leave room for the terminator; the rest of a longer line is left
// for the next call. An empty line and the end of the file both give an empty string.
extern "C" char* TOVFileGetLine(TOVFile* f, char* dest, uint32_t capacity) {
  if (!dest || capacity == 0) return dest;
  uint32_t n = 0;
  if (capacity >= 2 && !Closed(f)) {
    uint8_t c;
    while (n < capacity - 1 && TOVFileGet(f, &c, 1) == 1) {
      dest[n++] = char(c);
      if (c == '\n') break;
    }
    while (n && (dest[n - 1] == '\r' || dest[n - 1] == '\n')) --n;
  }
  dest[n] = 0;
  return dest;
}

extern "C" char* TOVFileGetName(TOVFile* f, char* dest) {
  if (Closed(f)) return nullptr;
  if (dest) std::strcpy(dest, f->name);
  return f->name;
}

extern "C" uint32_t TOVFileGetTime(TOVFile* f) {
  uint64_t ticks = 0;
  if (Closed(f) || !veld::platform::FileGetWriteTicks(f->handle, &ticks)) return 0;
  return uint32_t(ticks >> 32);
}

// The time goes into the upper half of the ticks, the half TOVFileGetTime returns. Flushing comes
// first because a write after the stamp could change the file's time again.
extern "C" void TOVFileSetTime(TOVFile* f, uint32_t time) {
  if (Closed(f)) return;
  TOVFileFlush(f, 0);
  veld::platform::FileSetTicks(f->handle, uint64_t(time) << 32);
}

extern "C" int TOVFileErase(const char* name) { return veld::platform::FileErase(name); }

extern "C" int TOVFileRename(const char* new_name, const char* existing_name) {
  return veld::platform::FileRename(new_name, existing_name);
}
