// Opening and closing Tumbler movies, reading frames and taking them apart into their
// chunks, palette changes and stepping through the frames.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/file.h"
#include "platform/profile.h"
#include "tumbler/tumble_internal.h"
#include "util/alloc.h"
#include "util/endian.h"
#include "veld/audio/audio_decoder.h"

namespace veld::tumbler {
namespace {

// Turns a path or descriptor into a TumbleMovie and steps it from frame to frame. Open checks the
// header, loads the entry tables and the video trees, then either holds all frame data in memory
// or sets up a read-ahead buffer. After that LoadEntry makes one table entry current by fetching
// its bytes, and ParseFrame splits them into palette, track and video chunks. The chunks are
// pointers into the frame's bytes, kept in the shared TumbleState for the sound and video code,
// and hold only until the next LoadEntry. Once ReadError is set, no further frame gets any data.
constexpr uint64_t kPage = 4096;
constexpr uint64_t kDirectPiece = 16384;

bool DebugOn() {
  static std::once_flag once;
  static bool on = false;
  // The setting is read once per process, at the first call, so a later change has no effect. Only
  // the low byte counts: 1 and 257 both turn the output on, 2 does not.
  std::call_once(once, [] { on = (platform::ProfileGetInt("Tumbler", "Debug", 0) & 0xFF) == 1; });
  return on;
}

void DebugNumber(const char* text, uint64_t value) {
  if (!DebugOn()) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s%" PRIu64, text, value);
  DebugText(line);
}

// Reads n bytes at file position pos: bytes the read-ahead buffer holds first, then large
// remainders straight into dst in whole pages, a small remainder through the buffer.
// False when the file ends too soon.
bool ReadBytes(TumbleState* s, uint64_t pos, uint8_t* dst, uint64_t n) {
  // With nothing held and n = 10000, the loop reads 8192 bytes straight into dst. The last 1808
  // come from a 4096-byte read into the buffer, which keeps the other 2288 for the next frame.
  uint64_t done = 0;
  if (pos >= s->ahead_pos && pos < s->ahead_pos + s->ahead_fill) {
    const uint64_t take = std::min(n, s->ahead_pos + s->ahead_fill - pos);
    std::memcpy(dst, s->ahead + (pos - s->ahead_pos), size_t(take));
    done = take;
  }
  while (n - done > kPage) {
    // More than a page is still wanted here, so rounding down leaves at least one page and the
    // loop moves on. It ends with a page or less to go, which fits the buffer.
    const uint64_t piece = std::min(kDirectPiece, (n - done) & ~(kPage - 1));
    const size_t got = platform::FileReadAt(s->fd, dst + done, size_t(piece), pos + done);
    done += got;
    if (got < piece) return false;
  }
  if (done < n) {
    const uint64_t rest = n - done;
    const uint64_t ask = std::min((rest + kPage - 1) & ~(kPage - 1), s->ahead_capacity);
    const size_t got = platform::FileReadAt(s->fd, s->ahead, size_t(ask), pos + done);
    // Position and fill are updated before the length check, so that even after a short read they
    // describe what the buffer really holds.
    s->ahead_pos = pos + done;
    s->ahead_fill = got;
    if (got < rest) return false;
    std::memcpy(dst + done, s->ahead, size_t(rest));
  }
  return true;
}

void ApplyPalette(TumbleMovie* m, const Chunk& c) {
  uint8_t old[256][3];
  // Copy codes take their colours from the palette as it was before this frame. Without this copy
  // they would pick up entries already rewritten by earlier codes of the same chunk.
  std::memcpy(old, m->Palette, sizeof old);
  const uint8_t* q = c.data + 1;  // after the length byte
  const uint8_t* const end = c.data + c.size;
  uint32_t i = 0;
  while (i < 256 && q < end) {
    const uint8_t b = *q++;
    // The top bits choose the code. 0x83 skips 4 entries; 0x42 followed by 10 copies old entries
    // 10, 11 and 12 to the next three; a byte below 0x40 is the red of a new colour, with green
    // and blue after it.
    if (b & 0x80) {
      i += (b & 0x7Fu) + 1;  // entries that keep their old values
    } else if (b & 0x40) {
      if (q >= end) break;
      const uint32_t from = *q++;
      const uint32_t count = (b & 0x3Fu) + 1;
      for (uint32_t k = 0; k < count && i < 256; ++k, ++i)
        if (from + k < 256) std::memcpy(m->Palette[i], old[from + k], 3);
    } else {
      // A code cut off by the end of the chunk ends the change, and the entries set so far stay.
      if (end - q < 2) break;
      m->Palette[i][0] = WidenIntensity(b);
      m->Palette[i][1] = WidenIntensity(q[0]);
      m->Palette[i][2] = WidenIntensity(q[1]);
      q += 2;
      ++i;
    }
  }
}

// Finds the chunks of the current frame and applies its palette. A chunk whose length
// leaves the frame ends the parse: it and everything after it count as absent.
void ParseFrame(TumbleMovie* m, TumbleState* s) {
  // Everything is cleared first, so each early return below leaves the remaining chunks absent
  // instead of pointing at the previous frame.
  s->palette = Chunk{};
  for (Chunk& t : s->tracks) t = Chunk{};
  s->video = Chunk{};
  m->NewPalette = 0;
  if (!s->frame || s->entry >= s->entries) return;
  const uint8_t type = s->Type(s->entry);
  const uint8_t* f = s->frame;
  const uint64_t n = s->frame_size;
  uint64_t p = 0;
  if (type & kTypePalette) {
    if (p >= n) return;
    // The length byte counts units of four bytes and includes itself: 5 means 20 bytes, 19 of them
    // codes.
    const uint64_t len = uint64_t(f[p]) * 4;
    if (len == 0 || len > n - p) return;
    s->palette = {f + p, size_t(len)};
    p += len;
  }
  for (uint32_t t = 0; t < kTrackCount; ++t) {
    if (!(type & TypeTrackBit(t))) continue;
    // p does not pass n, because each length is checked against n - p before it is added, so this
    // unsigned subtraction cannot wrap. The track length also includes its own four bytes, which
    // is why less than 4 is refused.
    if (n - p < 4) return;
    const uint64_t len = LoadLE32(f + p);
    if (len < 4 || len > n - p) return;
    s->tracks[t] = {f + p, size_t(len)};
    p += len;
  }
  // The video has no length of its own: it is whatever the palette and the tracks leave, possibly
  // nothing.
  s->video = {f + p, size_t(n - p)};
  if (s->palette.data) {
    ApplyPalette(m, s->palette);
    m->NewPalette = s->palette_handed ? 0 : 1;
  }
}

// Makes table entry `entry` at file position pos the current frame: reads it (unless the
// movie is in memory) and parses it.
void LoadEntry(TumbleMovie* m, TumbleState* s, uint32_t entry, uint64_t pos) {
  s->entry = entry;
  s->frame_pos = pos;
  s->palette_handed = false;
  s->frame = nullptr;
  s->frame_size = 0;
  m->CurrentFrameSize = entry < s->entries ? s->Size(entry) : 0;
  if (entry < s->entries) {
    const uint64_t size = s->Size(entry);
    if (s->whole) {
      const uint64_t at = pos - s->first_frame_pos;
      // Comparing size with what remains after at avoids a sum that could overflow.
      if (at > s->whole_size || size > s->whole_size - at) {
        m->ReadError = 1;
      } else {
        s->frame = s->whole + at;
        s->frame_size = size;
      }
    } else if (size > s->frame_capacity || !ReadBytes(s, pos, s->frame_buffer, size)) {
      m->ReadError = 1;
    } else {
      s->frame = s->frame_buffer;
      s->frame_size = size;
    }
  }
  // This also catches an error from an earlier frame or from Open, so a frame read correctly after
  // a failure is still dropped.
  if (m->ReadError) {
    s->frame = nullptr;
    s->frame_size = 0;
  }
  ParseFrame(m, s);
}

void SeekFirst(TumbleMovie* m, TumbleState* s) {
  m->CurrentFrame = 0;
  // The transform-coded tracks start again from a fresh decoder, as at the first frame.
  for (VeldAudioDecoder*& d : s->audio) {
    if (d) FreeAudioDecoder(d);
    d = nullptr;
  }
  // A palette chunk only changes the colours before it, so frame 0 has to start from the all-black
  // palette it had when the movie was opened.
  std::memset(m->Palette, 0, sizeof m->Palette);
  LoadEntry(m, s, 0, s->first_frame_pos);
}

void FreeMovie(TumbleMovie* m) {
  TumbleState* s = m->State;
  if (s) {
    for (VeldAudioDecoder*& d : s->audio)
      if (d) FreeAudioDecoder(d);
    if (s->own_fd && s->fd >= 0) platform::FileClose(s->fd);
    utilfree(s->tables);
    utilfree(s->whole);
    utilfree(s->frame_buffer);
    utilfree(s->ahead);
    // The state was built with placement new in a utilmalloc block, so its destructor is called by
    // hand to release the trees before the block itself is freed.
    s->~TumbleState();
    utilfree(s);
  }
  std::memset(m, 0, sizeof *m);
  utilfree(m);
}

// Lets each failure in Open be a single return. Once the movie exists, FreeMovie also closes a
// file that was opened by path; before that, Open has to close it itself.
TumbleMovie* Fail(TumbleMovie* m, const char* text) {
  if (text && DebugOn()) DebugText(text);
  if (m) FreeMovie(m);
  return nullptr;
}

TumbleMovie* Open(const void* name_or_handle, uint32_t flags, uint32_t buffer_size) {
  const bool from_handle = (flags & kTumbleFromHandle) != 0;
  int fd = -1;
  uint64_t start = 0;
  if (from_handle) {
    fd = int(reinterpret_cast<intptr_t>(name_or_handle));
    DebugNumber("TumbleOpen - file handle: ", uint64_t(fd));
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (fd < 0 || at < 0) return Fail(nullptr, "Couldn't open the Tumbler file");
    // The descriptor's current offset is taken as the movie's first byte, so a movie may lie
    // inside a larger file. Positions from here on are absolute file positions that include start.
    start = uint64_t(at);
  } else {
    const char* name = static_cast<const char*>(name_or_handle);
    if (!name) return nullptr;
    if (DebugOn()) DebugText((std::string("TumbleOpen - file: ") + name).c_str());
    fd = platform::FileOpen(name, platform::FileAccess::kRead, platform::FileDisposition::kOpenExisting,
                            platform::FileShare::kRead);
    if (fd == platform::kInvalidFile) return Fail(nullptr, "Couldn't open the Tumbler file");
  }
  auto* m = static_cast<TumbleMovie*>(utilmalloc(sizeof(TumbleMovie)));
  void* sblock = m ? utilmalloc(sizeof(TumbleState)) : nullptr;
  if (!m || !sblock) {
    utilfree(m);
    if (!from_handle) platform::FileClose(fd);
    return Fail(nullptr, "Couldn't allocate Tumble structure");
  }
  std::memset(m, 0, sizeof *m);
  TumbleState* s = new (sblock) TumbleState;
  m->State = s;
  s->fd = fd;
  s->own_fd = !from_handle;

  const uint64_t file_size = platform::FileSizeOf(fd);
  uint8_t header[kHeaderBytes];
  if (platform::FileReadAt(fd, header, kHeaderBytes, start) != kHeaderBytes ||
      (std::memcmp(header, "TBR2", 4) != 0 && std::memcmp(header, "TBR4", 4) != 0))
    return Fail(m, "Wasn't a Tumbler file");
  std::memcpy(m->Signature, header, 4);
  s->version4 = header[3] == '4';
  m->Width = LoadLE32(header + kOffWidth);
  m->Height = LoadLE32(header + kOffHeight);
  m->FrameCount = LoadLE32(header + kOffFrameCount);
  m->FrameRate = int32_t(LoadLE32(header + kOffFrameRate));
  m->Flags = LoadLE32(header + kOffFlags);
  for (uint32_t t = 0; t < kTrackCount; ++t) {
    m->TrackSizes[t] = LoadLE32(header + kOffTrackSizes + 4 * t);
    m->TrackFormats[t] = LoadLE32(header + kOffTrackFormats + 4 * t);
  }
  m->TreesSize = LoadLE32(header + kOffTreesSize);
  m->MapTreeSize = LoadLE32(header + kOffMapTreeSize);
  m->ColourTreeSize = LoadLE32(header + kOffColourTreeSize);
  m->FullTreeSize = LoadLE32(header + kOffFullTreeSize);
  m->TypeTreeSize = LoadLE32(header + kOffTypeTreeSize);
  m->Reserved = LoadLE32(header + kOffReserved);
  // Pictures larger than any display are taken as damage rather than decoded.
  if (m->Width > kMaxSide || m->Height > kMaxSide) return Fail(m, "Wasn't a Tumbler file");

  // The tables and the tree block must be in the file.
  const uint64_t entries = uint64_t(m->FrameCount) + (m->Flags & kFlagRingFrame ? 1 : 0);
  const uint64_t tables_end = start + kHeaderBytes + 5 * entries;
  // The order matters: tables_end is known to be within the file before it is subtracted from
  // file_size, so the difference cannot wrap. The entry limit is reached when a ring frame is
  // added to a count of 0xFFFFFFFF.
  if (entries > UINT32_MAX || tables_end > file_size || m->TreesSize > file_size - tables_end)
    return Fail(m, "Couldn't allocate track table");
  s->entries = uint32_t(entries);
  s->tables = static_cast<uint8_t*>(utilmalloc(size_t(5 * entries + 4)));
  if (!s->tables) return Fail(m, "Couldn't allocate track table");
  if (platform::FileReadAt(fd, s->tables, size_t(5 * entries), start + kHeaderBytes) != 5 * entries)
    return Fail(m, "Couldn't allocate track table");

  // The four video trees, one after another bit by bit; the block's end is padding.
  {
    uint8_t* block = static_cast<uint8_t*>(utilmalloc(std::max<size_t>(m->TreesSize, 1)));
    if (!block) return Fail(m, "Couldn't allocate input buffer");
    const bool read = platform::FileReadAt(fd, block, m->TreesSize, tables_end) == m->TreesSize;
    BitReader br(block, m->TreesSize);
    bool ok = read;
    try {
      // The trees share one BitReader, since each begins at the bit after the previous one, so
      // they must be read in index order. A bad_alloc is caught here because block and the movie
      // would leak if it went on to TumbleOpen.
      for (uint32_t t = 0; ok && t < kTreeCount; ++t) ok = s->trees[t].Read(br, t == kTreeType ? 10 : 12);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    utilfree(block);
    if (!ok) return Fail(m, "Wasn't a Tumbler file");
  }

  uint64_t total = 0, largest = 0;
  for (uint32_t i = 0; i < s->entries; ++i) {
    total += s->Size(i);
    largest = std::max<uint64_t>(largest, s->Size(i));
  }
  s->first_frame_pos = tables_end + m->TreesSize;
  const uint64_t in_file = file_size - s->first_frame_pos;
  // The requested size is rounded up to whole pages, with two pages as the least: 0 gives 8192 and
  // 10000 gives 12288.
  const uint64_t r = std::max<uint64_t>((uint64_t(buffer_size) + kPage - 1) & ~(kPage - 1), 2 * kPage);
  // All frames are held in memory when they total at most 1.25 times r, which is 10240 bytes for
  // the default of 8192.
  if (4 * total <= 5 * r) {
    // Small enough to hold whole: read now, and a file opened by path is closed.
    s->whole_size = std::min(total, in_file);
    s->whole = static_cast<uint8_t*>(utilmalloc(size_t(std::max<uint64_t>(s->whole_size, 1))));
    if (!s->whole) return Fail(m, "Couldn't allocate I/O buffer");
    // A file shorter than its table claims does not fail the open. The caller gets a movie with
    // ReadError set and no frame data.
    if (platform::FileReadAt(fd, s->whole, size_t(s->whole_size), s->first_frame_pos) != s->whole_size ||
        s->whole_size < total)
      m->ReadError = 1;
    if (s->own_fd) {
      platform::FileClose(fd);
      // Clearing both fields keeps FreeMovie from closing the descriptor a second time.
      s->fd = -1;
      s->own_fd = false;
    }
  } else {
    // A frame cannot be larger than what the file holds after the tables.
    s->frame_capacity = std::min(largest, in_file);
    s->ahead_capacity = r + kPage;
    s->ahead = static_cast<uint8_t*>(utilmalloc(size_t(s->ahead_capacity)));
    s->frame_buffer = static_cast<uint8_t*>(utilmalloc(size_t(s->frame_capacity + 8)));
    if (!s->ahead || !s->frame_buffer) return Fail(m, "Couldn't allocate I/O buffer");
    // Later reads start on page boundaries of the file.
    const uint64_t align = kPage - s->first_frame_pos % kPage;
    s->ahead_pos = s->first_frame_pos;
    // The first fill stops at the next page boundary. If the frames start at 5000, it reads 3192
    // bytes and ends at 8192.
    s->ahead_fill = platform::FileReadAt(fd, s->ahead, size_t(align), s->first_frame_pos);
  }

  const bool interlaced = m->Flags & kFlagYInterlaced, doubled = m->Flags & kFlagYDoubled;
  // DecodeVideo counts its blocks from the coded height, so it is saved before Height is doubled.
  // With both flags set, or neither, Height stays as it is.
  s->coded_height = m->Height;
  if (interlaced != doubled) {
    m->Height *= 2;
    s->placement = doubled ? 1 : 2;
  }
  LoadEntry(m, s, 0, s->first_frame_pos);
  DebugNumber("TumbleOpen returned: ", uint64_t(reinterpret_cast<uintptr_t>(m)));
  return m;
}

}  // namespace

void DebugText(const char* text) {
  // Debugger output on this platform is the standard error stream.
  std::fprintf(stderr, "%s\n", text);
}

TumbleMovie* TumbleOpen(const void* name_or_handle, uint32_t flags, uint32_t buffer_size) {
  try {
    return Open(name_or_handle, flags, buffer_size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void TumbleSetDestination(TumbleMovie* movie, int32_t left, int32_t top, int32_t pitch, int32_t height,
                          uint8_t* buffer, uint32_t flags) {
  if (!movie) return;
  TumbleState* s = movie->State;
  // Only the pointer is kept, so the buffer must outlive its use here. It should also keep its
  // pixels between frames, as skipped blocks leave the previous picture in place.
  s->dest = buffer;
  s->left = left;
  s->top = top;
  s->pitch = buffer ? pitch : 0;
  s->dest_height = buffer ? height : 0;
}

int32_t TumbleDecodeFrame(TumbleMovie* movie) {
  if (!movie || movie->ReadError) return 0;
  TumbleState* s = movie->State;
  DecodeVideo(movie, s);
  if (movie->NewPalette) s->palette_handed = true;
  return 0;
}

void TumbleAdvanceFrame(TumbleMovie* movie) {
  if (!movie) return;
  TumbleState* s = movie->State;
  // After a read error only the counter moves on, without wrapping at FrameCount, so a caller that
  // counts frames still sees progress.
  if (movie->ReadError) {
    ++movie->CurrentFrame;
    return;
  }
  const bool ring = movie->Flags & kFlagRingFrame;
  if (ring && s->entry == movie->FrameCount && movie->FrameCount > 0) {
    // After the ring frame, which stood in for frame 0, on with frame 1 (with a single
    // frame, the ring frame again).
    movie->CurrentFrame = 1;
    LoadEntry(movie, s, 1, s->first_frame_pos + s->Size(0));
    return;
  }
  // Frames lie one after another in the file, so the next one starts where the current entry ends.
  const uint64_t next_pos = s->frame_pos + (s->entry < s->entries ? s->Size(s->entry) : 0);
  const uint32_t next = movie->CurrentFrame + 1;
  if (next < movie->FrameCount) {
    movie->CurrentFrame = next;
    LoadEntry(movie, s, next, next_pos);
  } else if (ring) {
    // The ring frame is the extra table entry after the last frame. Palette and audio decoders are
    // kept, unlike in SeekFirst, because it continues from the last frame.
    movie->CurrentFrame = movie->FrameCount;
    LoadEntry(movie, s, movie->FrameCount, next_pos);
  } else {
    SeekFirst(movie, s);
  }
}

void TumbleRewind(TumbleMovie* movie) {
  // At frame 0 there is nothing to reload, and after a read error no frame could be loaded.
  if (!movie || movie->ReadError || movie->CurrentFrame == 0) return;
  SeekFirst(movie, movie->State);
}

void TumbleClose(TumbleMovie* movie) {
  if (!movie) return;
  DebugNumber("TumbleClose: ", uint64_t(reinterpret_cast<uintptr_t>(movie)));
  FreeMovie(movie);
}

}  // namespace veld::tumbler
