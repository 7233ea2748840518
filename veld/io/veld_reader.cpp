// The reader's operations: direct reads, the chunk ring, the simulated device speed and
// the read statistics.
#include "veld/io/veld_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "veld/io/reader_atomic.h"

namespace veld::io {
namespace {

// Reads a movie's bytes from a file descriptor, either straight into the caller's memory or
// through a ring that FillStep fills and ReadBuffered drains. A setup function must come first,
// since it zeroes the record and installs the operations; AttachBuffer then supplies the ring.
// While the ring is in use, FilePosition stays Fill bytes ahead of LogicalPosition, and the
// buffered paths rely on that. The lock guards both positions, but ReadBuffered first takes ring
// data without it. A short read sets ErrorFlag, after which ReadBuffered and FillStep return 0.
int32_t DoLock(VeldReader* r) { return r->Lock ? r->Lock(r) : 1; }
// A null hook counts as a lock obtained, so FillStep also works before any hooks are installed.
int32_t DoTryLock(VeldReader* r) { return r->TryLock ? r->TryLock(r) : 1; }
void DoUnlock(VeldReader* r) {
  if (r->Unlock) r->Unlock(r);
}

// Reads up to `bytes` at movie position `position`; fewer on end of file or error.
uint32_t FileRead(VeldReader* r, uint64_t position, void* destination, uint32_t bytes) {
  if (r->FileHandle < 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t done = 0;
  while (done < bytes) {
    // pread takes its own offset and leaves the descriptor's alone, which a caller's descriptor
    // depends on.
    ssize_t n = ::pread(r->FileHandle, out + done, bytes - done, static_cast<off_t>(r->BaseOffset + position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t Now() { return TOVTimerRead(); }

// Holds the reader back so that reading averages the simulated speed. The debt is kept
// in milliseconds; a negative debt is credit for the next reads. The wait uses the real
// clock, since it stands in for a real device.
void Throttle(VeldReader* r, uint32_t bytes, std::chrono::steady_clock::time_point start) {
  if (!r->SimulatedSpeed) return;
  using namespace std::chrono;
  auto now = steady_clock::now();
  // At 1000000 bytes per second a 65536-byte chunk costs 65536 us; if the read took 5536 us, 60000
  // us are slept. Waking 1000 us late leaves -1000 us, stored as -1 ms.
  int64_t debt_us = int64_t{r->ThrottleDebt} * 1000 + static_cast<int64_t>(bytes) * 1000000 / r->SimulatedSpeed -
                   duration_cast<microseconds>(now - start).count();
  if (debt_us > 0) {
    // One sleep for the whole debt: the wake-up delay is paid once, and any overshoot is
    // kept as credit.
    auto t0 = steady_clock::now();
    std::this_thread::sleep_for(microseconds(debt_us));
    debt_us -= duration_cast<microseconds>(steady_clock::now() - t0).count();
  }
  // Credit is capped at 10 seconds, so a slow spell cannot switch off the throttling for long
  // afterwards.
  if (debt_us < -10000000) debt_us = -10000000;
  r->ThrottleDebt = static_cast<int32_t>((debt_us + (debt_us < 0 ? -500 : 500)) / 1000);
}

void SetTargetFill(VeldReader* r, uint64_t position) {
  uint64_t left = r->FileSize > position ? r->FileSize - position : 0;
  uint64_t target = left < r->BufferSize ? left : r->BufferSize;
  AtomicStore(r->TargetFill, static_cast<uint32_t>(target));
}

// Leaves the ring's pointers and counts alone while making both positions equal, so it belongs
// before the ring holds data.
uint32_t ReadDirect(VeldReader* r, int64_t position, void* destination, uint32_t bytes) {
  DoLock(r);
  if (position >= 0 && static_cast<uint64_t>(position) != r->FilePosition) r->FilePosition = static_cast<uint64_t>(position);
  uint32_t got = FileRead(r, r->FilePosition, destination, bytes);
  if (got < bytes) AtomicStore(r->ErrorFlag, 1);
  r->FilePosition += got;
  r->LogicalPosition = r->FilePosition;
  AtomicAdd(r->TotalBytesRead, uint64_t{got});
  SetTargetFill(r, r->FilePosition);
  DoUnlock(r);
  return got;
}

// Empties the ring and moves both positions to `position`. Called with the lock held.
void Reposition(VeldReader* r, uint64_t position) {
  r->FilePosition = position;
  r->LogicalPosition = position;
  AtomicStore(r->Fill, 0u);
  AtomicStore(r->Free, r->BufferSize);
  r->ReadPointer = r->RingStart;
  r->WritePointer = r->RingStart;
}

// Copies up to `want` bytes from the ring; returns the count taken.
uint32_t TakeFromRing(VeldReader* r, uint8_t* out, uint32_t want) {
  uint32_t fill = AtomicLoad(r->Fill);
  uint32_t n = fill < want ? fill : want;
  if (!n) return 0;
  // A range crossing RingEnd takes two copies: with 1000 bytes before the end and n = 3000, 1000
  // come from there and 2000 from RingStart. As n never exceeds the ring size, one subtraction
  // brings the pointer back.
  uint32_t first = static_cast<uint32_t>(r->RingEnd - r->ReadPointer);
  if (first > n) first = n;
  std::memcpy(out, r->ReadPointer, first);
  if (n > first) std::memcpy(out + first, r->RingStart, n - first);
  r->ReadPointer += n;
  if (r->ReadPointer >= r->RingEnd) r->ReadPointer -= r->BufferSize;
  // The counts change only after the copy: FillStep writes where Free allows, so freeing the bytes
  // earlier could let it overwrite them mid-copy.
  AtomicSub(r->Fill, n);
  AtomicAdd(r->Free, n);
  r->LogicalPosition += n;
  return n;
}

uint32_t ReadBuffered(VeldReader* r, int64_t position, void* destination, uint32_t bytes) {
  if (AtomicLoad(r->ErrorFlag)) return 0;
  uint32_t start = Now();
  bool locked = false;
  auto* out = static_cast<uint8_t*>(destination);
  if (position >= 0 && static_cast<uint64_t>(position) != r->LogicalPosition) {
    DoLock(r);
    locked = true;
    uint64_t pos = static_cast<uint64_t>(position);
    // Any backward move empties the ring, even if the bytes are still in memory. A target equal to
    // FilePosition is a skip that uses up the whole ring.
    if (pos < r->LogicalPosition || pos > r->FilePosition) {
      Reposition(r, pos);
    } else {
      // Skip forward inside the ring: everything between the two positions is buffered.
      uint32_t d = static_cast<uint32_t>(pos - r->LogicalPosition);
      r->LogicalPosition = pos;
      r->ReadPointer += d;
      if (r->ReadPointer >= r->RingEnd) r->ReadPointer -= r->BufferSize;
      AtomicSub(r->Fill, d);
      AtomicAdd(r->Free, d);
    }
  }
  uint32_t done = TakeFromRing(r, out, bytes);
  if (done < bytes && !locked) {
    // Waits for a chunk read in progress, then keeps FillStep from moving FilePosition during the
    // file read below.
    DoLock(r);
    locked = true;
    done += TakeFromRing(r, out + done, bytes - done);  // the filler may have added data
  }
  if (done < bytes) {
    auto t0 = std::chrono::steady_clock::now();
    uint32_t read_start = Now();
    uint32_t want = bytes - done;
    // The ring is empty by now, so FilePosition is the next byte wanted and the rest goes straight
    // to the destination. Large requests and the file's tail end up here.
    uint32_t got = FileRead(r, r->FilePosition, out + done, want);
    if (got < want) AtomicStore(r->ErrorFlag, 1);
    r->FilePosition += got;
    r->LogicalPosition = r->FilePosition;
    AtomicAdd(r->TotalBytesRead, uint64_t{got});
    done += got;
    Throttle(r, got, t0);
    AtomicAdd(r->TotalReadMs, Now() - read_start);
  }
  AtomicAdd(r->ForegroundReadMs, Now() - start);
  uint64_t left = r->FileSize > r->LogicalPosition ? r->FileSize - r->LogicalPosition : 0;
  uint64_t target = left < r->BufferSize ? left : r->BufferSize;
  uint32_t fill = AtomicLoad(r->Fill);
  // With no room or data for another whole chunk, the present fill is the target: a 262144-byte
  // ring holding 200000 gets 200000. The sum is 64-bit because a fill near 4 GiB would wrap.
  if (target < uint64_t{fill} + VELD_READ_CHUNK) target = fill;
  AtomicStore(r->TargetFill, static_cast<uint32_t>(target));
  if (locked) DoUnlock(r);
  return done;
}

uint32_t RoundBufferSize(VeldReader*, uint32_t requested) {
  // Rounds up to whole chunks, 100000 becoming 131072; the cap is the largest multiple of 65536
  // that fits 32 bits.
  uint64_t rounded = (uint64_t{requested} + VELD_READ_CHUNK - 1) & ~uint64_t{VELD_READ_CHUNK - 1};
  if (rounded > 0xFFFF0000u) rounded = 0xFFFF0000u;
  return static_cast<uint32_t>(rounded);
}

void AttachBuffer(VeldReader* r, uint8_t* buffer, uint32_t size, uint64_t file_size, uint32_t speed) {
  DoLock(r);
  // Rounds down, so the ring never runs past the buffer. A null buffer gives size 0: FillStep then
  // finds no room and ReadBuffered goes to the file.
  uint32_t ring = buffer ? size & ~(VELD_READ_CHUNK - 1) : 0;
  r->RingStart = r->ReadPointer = r->WritePointer = buffer;
  r->BufferSize = ring;
  r->RingEnd = buffer ? buffer + ring : nullptr;
  AtomicStore(r->Free, ring);
  AtomicStore(r->Fill, 0u);
  r->FileSize = file_size;
  r->SimulatedSpeed = speed;
  r->ThrottleDebt = 0;
  SetTargetFill(r, r->LogicalPosition);
  DoUnlock(r);
}

// Returns the bytes added, 0 when there is nothing to do or after an error, and -1 when the lock
// is taken.
int32_t FillStep(VeldReader* r) {
  int32_t busy_at_start = AtomicLoad(r->Busy);
  if (AtomicLoad(r->ErrorFlag)) return 0;
  if (!DoTryLock(r)) {
    if (r->Yield) r->Yield(r);
    return -1;
  }
  uint64_t remaining = r->FileSize > r->FilePosition ? r->FileSize - r->FilePosition : 0;
  // Only whole chunks are read ahead. Of a 200000-byte movie read from 0, three chunks fit and the
  // last 3392 bytes are left to ReadBuffered.
  if (AtomicLoad(r->Free) < VELD_READ_CHUNK || remaining < VELD_READ_CHUNK) {
    AtomicStore(r->TargetFill, AtomicLoad(r->Fill));
    DoUnlock(r);
    return 0;
  }
  auto t0 = std::chrono::steady_clock::now();
  uint32_t start = Now();
  AtomicStore(r->ReadingNow, 1);
  // WritePointer sits on a chunk boundary and the ring is a multiple of the chunk, so this never
  // crosses RingEnd. A short read would break that, but ErrorFlag stops further fills.
  uint32_t n = FileRead(r, r->FilePosition, r->WritePointer, VELD_READ_CHUNK);
  AtomicStore(r->ReadingNow, 0);
  if (n < VELD_READ_CHUNK) AtomicStore(r->ErrorFlag, 1);
  AtomicAdd(r->TotalBytesRead, uint64_t{n});
  r->FilePosition += n;
  r->WritePointer += n;
  if (r->WritePointer >= r->RingEnd) r->WritePointer = r->RingStart;
  AtomicSub(r->Free, n);
  // Raised only once the data is in place, because ReadBuffered looks at Fill without the lock.
  uint32_t fill = AtomicAdd(r->Fill, n);
  AtomicMax(r->HighestFill, fill);
  // Sleeps with the lock held, so a foreground read that needs the file waits too, as behind a
  // slow device.
  Throttle(r, n, t0);
  uint32_t spent = Now() - start;
  AtomicAdd(r->TotalReadMs, spent);
  if (busy_at_start || AtomicLoad(r->Busy))
    AtomicAdd(r->BackgroundReadMs, spent);
  else
    AtomicAdd(r->IdleReadMs, spent);
  DoUnlock(r);
  return static_cast<int32_t>(n);
}

void ReleaseFile(VeldReader* r) {
  if (r->FileHandle >= 0 && !r->HandleNotOwned) ::close(r->FileHandle);
  // Cleared for a caller's descriptor too, so later reads return 0 and a second release does
  // nothing.
  r->FileHandle = -1;
}

void InstallOperations(VeldReader* r) {
  r->ReadDirect = ReadDirect;
  r->ReadBuffered = ReadBuffered;
  r->RoundBufferSize = RoundBufferSize;
  r->AttachBuffer = AttachBuffer;
  r->FillStep = FillStep;
  r->ReleaseFile = ReleaseFile;
}

int32_t HookLock(VeldReader* r) {
  ClientLock(&r->ReadClient);
  return 1;
}
int32_t HookTryLock(VeldReader* r) { return ClientTryLock(&r->ReadClient); }
void HookUnlock(VeldReader* r) { ClientUnlock(&r->ReadClient); }
void HookYield(VeldReader*) { std::this_thread::yield(); }

}  // namespace

bool ReaderSetupFile(VeldReader* reader, const char* name) {
  std::memset(reader, 0, sizeof *reader);
  // Zero is a valid descriptor, so the cleared record needs -1 here before any early return.
  reader->FileHandle = -1;
  InstallOperations(reader);
  if (!name) return false;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  reader->FileHandle = fd;
  return true;
}

bool ReaderSetupHandle(VeldReader* reader, int fd) {
  std::memset(reader, 0, sizeof *reader);
  reader->FileHandle = -1;
  InstallOperations(reader);
  reader->HandleNotOwned = 1;
  if (fd < 0) return false;
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  reader->FileHandle = fd;
  // With the descriptor at offset 4096, position 10 is read from file offset 4106.
  reader->BaseOffset = at;
  return true;
}

void ReaderSetupNone(VeldReader* reader) {
  std::memset(reader, 0, sizeof *reader);
  reader->FileHandle = -1;
  reader->HandleNotOwned = 1;
  InstallOperations(reader);
}

uint64_t ReaderAvailableBytes(const VeldReader* reader, uint64_t fallback) {
  struct stat st;
  if (reader->FileHandle < 0 || ::fstat(reader->FileHandle, &st) != 0 || !S_ISREG(st.st_mode)) return fallback;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t base = static_cast<uint64_t>(reader->BaseOffset);
  return size > base ? size - base : 0;
}

// Call after the setup function, whose memset would null these hooks again.
void ReaderInstallClientLocks(VeldReader* reader) {
  reader->Lock = HookLock;
  reader->TryLock = HookTryLock;
  reader->Unlock = HookUnlock;
  reader->Yield = HookYield;
}

}  // namespace veld::io
