// The movie reader: direct reads for the header and tables, and a ring of 64 KiB chunks
// filled ahead of playback for the frame data. Positions are relative to the movie's
// first byte; the file is addressed as base offset + position.
#pragma once
#include <cstdint>

#include "veld/io/reader_atomic.h"
#include "veld/io/service_thread.h"

typedef struct VeldReader VeldReader;

enum : uint32_t { VELD_READ_CHUNK = 65536u };

struct VeldReader {
  // Operations; the first argument is always the reader. A position of -1 continues at
  // the current position.
  uint32_t (*ReadDirect)(VeldReader* reader, int64_t position, void* destination, uint32_t bytes);
  uint32_t (*ReadBuffered)(VeldReader* reader, int64_t position, void* destination, uint32_t bytes);
  uint32_t (*RoundBufferSize)(VeldReader* reader, uint32_t requested);
  void (*AttachBuffer)(VeldReader* reader, uint8_t* buffer, uint32_t size, uint64_t file_size, uint32_t speed);
  int32_t (*FillStep)(VeldReader* reader);
  void (*ReleaseFile)(VeldReader* reader);

  // Flags and statistics. Fields shared with the service thread are accessed atomically
  // (see veld/io/reader_atomic.h).
  int32_t ErrorFlag;         // a read returned fewer bytes than asked
  int32_t ReadingNow;        // a chunk read is in progress
  uint64_t TotalBytesRead;
  int32_t Busy;              // set by the movie while it decodes, advances or copies
  uint32_t TotalReadMs;      // chunk reads and direct frame reads
  uint32_t ForegroundReadMs; // time inside ReadBuffered
  uint32_t IdleReadMs;       // chunk reads while the movie was not busy
  uint32_t BackgroundReadMs; // chunk reads while the movie was busy

  // The ring.
  uint32_t BufferSize;  // a multiple of 65536, 0 without a ring
  uint32_t HighestFill;
  uint32_t TargetFill;  // how full the ring can still get
  uint32_t Fill;        // bytes in the ring not yet taken
  int32_t FileHandle;   // file descriptor, -1 when none
  uint64_t FilePosition;     // where the next file read starts
  uint64_t LogicalPosition;  // the next byte the movie will take
  uint8_t* ReadPointer;
  uint32_t Free;        // bytes of the ring free for reading
  uint8_t* RingStart;
  uint8_t* RingEnd;
  uint8_t* WritePointer;
  int32_t HandleNotOwned;    // the descriptor belongs to the caller
  int64_t BaseOffset;        // file offset of the movie's position 0
  uint64_t FileSize;         // the movie's size (header size field + 8)
  uint32_t SimulatedSpeed;   // bytes per second, 0 = off
  int32_t ThrottleDebt;      // milliseconds still owed to the simulated speed

  // Lock hooks, filled in by the open; skipped while null.
  int32_t (*Lock)(VeldReader* reader);
  int32_t (*TryLock)(VeldReader* reader);
  void (*Unlock)(VeldReader* reader);
  void (*Yield)(VeldReader* reader);

  VeldServiceClient ReadClient;  // the movie's client of the read service thread
};

namespace veld::io {

// Sets up a reader on a named file (opened read-only). False when it cannot be opened.
bool ReaderSetupFile(VeldReader* reader, const char* name);
// Sets up a reader on a caller's descriptor; its current offset becomes position 0 and the
// descriptor is never closed or moved by the reader. False when the offset cannot be read.
bool ReaderSetupHandle(VeldReader* reader, int fd);
// Sets up a reader with no file (memory sources): every read comes up short.
void ReaderSetupNone(VeldReader* reader);

// Bytes the file holds from the movie's position 0 on; `fallback` when that cannot be
// told (not a regular file).
uint64_t ReaderAvailableBytes(const VeldReader* reader, uint64_t fallback);

// Lock hooks working on the reader's read-client mutex; without one they succeed at once.
void ReaderInstallClientLocks(VeldReader* reader);

// Marks the movie as busy (decoding, advancing, seeking or copying) or idle, so that the read
// thread counts its reads as background or idle time.
inline void SetBusy(VeldReader* reader, int32_t busy) { AtomicStore(reader->Busy, busy); }

}  // namespace veld::io
