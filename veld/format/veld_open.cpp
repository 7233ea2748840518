// Opening a movie: header checks, effective flags, the bookkeeping block, tables, peak
// span, planes, the read ring or whole-file reading, sound tracks and service threads.
#include <bit>
#include <cstring>

#include "platform/clock.h"
#include "util/endian.h"
#include "veld/audio/audio_decoder.h"
#include "veld/format/format_internal.h"
#include "veld/format/stream_buffers.h"
#include "veld/format/veld_file.h"
#include "veld/format/veld_heap.h"
#include "veld/io/reader_atomic.h"

// Track tables and index are used as plain 32-bit words, either copied or in place in the caller's
// memory, with no byte swapping.
static_assert(std::endian::native == std::endian::little, "Veld files are little-endian; so is this build");

namespace veld::format {
namespace {

// Largest frame width or height accepted; larger values only come from damaged headers.
constexpr uint32_t kMaxDimension = 32768;

// SetError keeps 63 characters, so longer texts would be cut.
const char kNotVeld[] = "Not a Veld file.";
const char kNoFrames[] = "The file doesn't contain any compressed frames yet.";
const char kOpenError[] = "Error opening file.";
const char kHeaderError[] = "Error reading Veld header.";
const char kNoMemory[] = "Out of memory.";

struct Header {
  uint32_t magic, size_field, frame_count, max_frame, index_count, width, height, rate_num, rate_den, flags, tracks;
};

Header ParseHeader(const uint8_t* h) {
  Header x;
  x.magic = LoadLE32(h + kHeaderMagic);
  x.size_field = LoadLE32(h + kHeaderSizeField);
  x.frame_count = LoadLE32(h + kHeaderFrameCount);
  x.max_frame = LoadLE32(h + kHeaderMaxFrame);
  x.index_count = LoadLE32(h + kHeaderIndexCount);
  x.width = LoadLE32(h + kHeaderWidth);
  x.height = LoadLE32(h + kHeaderHeight);
  x.rate_num = LoadLE32(h + kHeaderRateNum);
  x.rate_den = LoadLE32(h + kHeaderRateDen);
  x.flags = LoadLE32(h + kHeaderFlags);
  x.tracks = LoadLE32(h + kHeaderTracks);
  return x;
}

// Revision bits for the letters f to i; false for any other letter or magic.
bool RevisionBits(uint32_t magic, uint32_t* bits) {
  // For revision i the word is 0x694C4556: the low three bytes match the letters and the top byte,
  // 0x69, is the 'i'. The bits are written only when both tests pass.
  return (magic & 0x00FFFFFFu) == kMagicLetters && RevisionFlags(static_cast<char>(magic >> 24), bits);
}

// The largest byte count of any one second of frames (W frames), from the index as stored.
void ScanIndex(VeldMovie* m) {
  const uint32_t* e = m->FrameIndex;
  // The window w is the file's frame rate rounded to whole frames, at least 1. Both are 64-bit so
  // that i + w cannot wrap.
  uint64_t f = m->FrameCount, w = m->HistoryLength;
  // Entries are compared with their key bits still in, so of two equal offsets the second may look
  // smaller; that gives 0 instead of a huge wrapped difference.
  auto span = [](uint32_t a, uint32_t b) -> uint64_t { return b > a ? uint64_t{b} - a : 0; };
  uint64_t best = 0, best_at = 0;
  if (f > w) {
    for (uint64_t i = 0; i + w < f; ++i) {
      uint64_t s = span(e[i], e[i + w]);
      // The strict comparison keeps the earliest of several equal peaks.
      if (s > best) {
        best = s;
        best_at = i;
      }
    }
  }
  if (!best) {
    // Movies no longer than one window get their total scaled up to a full second: 10 frames of
    // 50000 bytes in all at 30 frames a second count as 150000. The division relies on Open having
    // refused a frame count of 0.
    best = span(e[0], e[f]) * w / f;
    best_at = 0;
  }
  // The scaled value can pass 32 bits, so it is capped.
  m->PeakSpan = best > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(best);
  m->PeakSpanFrame = static_cast<uint32_t>(best_at);
  int32_t all = 1;
  // Stops before entry f, which marks the end of the last frame and is no frame of its own.
  for (uint64_t i = 0; i < f; ++i)
    if (!(e[i] & 1)) {
      all = 0;
      break;
    }
  m->AllKeyframes = all;
}

// Index entries 0 to F must lie between the end of the tables and the end of the movie
// and never go backwards.
bool IndexIsSound(const VeldMovie* m, uint64_t tables_end) {
  const uint32_t* e = m->FrameIndex;
  // Offsets are compared without the key bit. Reading entry FrameCount relies on the earlier check
  // that the index count is not below the frame count.
  if (IndexOffset(e[0]) < tables_end) return false;
  for (uint32_t i = 0; i < m->FrameCount; ++i)
    if (IndexOffset(e[i + 1]) < IndexOffset(e[i])) return false;
  // As the offsets never decrease, checking the first and the last one bounds all those between.
  return IndexOffset(e[m->FrameCount]) <= m->MovieEnd;
}

// How many leading frames end within the first `data_end` bytes (the index never goes
// backwards, so the count is found by bisection).
uint32_t CountFramesPresent(const VeldMovie* m, uint64_t data_end) {
  uint32_t lo = 0, hi = m->FrameCount;  // frames 1..lo are present, hi+1.. are not
  while (lo < hi) {
    // Rounds up so that lo = mid makes progress; rounding down would loop forever at lo = 2, hi =
    // 3. With frames ending at 100, 200 and 300 and data_end 250, mid is 2 (fits), then 3 (does
    // not), and the result is 2.
    const uint32_t mid = lo + (hi - lo + 1) / 2;
    if (IndexOffset(m->FrameIndex[mid]) <= data_end)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Luma sides are rounded up to a multiple of 8; chroma sides are halved, rounding up, and then
// rounded the same way. A 100 x 50 movie gets 104 x 56 luma and 56 x 32 chroma planes.
bool AllocatePlanes(VeldMovie* m) {
  uint64_t lw = (uint64_t{m->FileWidth} + 7) & ~uint64_t{7};
  uint64_t lh = (uint64_t{m->FileHeight} + 7) & ~uint64_t{7};
  uint64_t cw = ((uint64_t{m->FileWidth} + 1) / 2 + 7) & ~uint64_t{7};
  uint64_t ch = ((uint64_t{m->FileHeight} + 1) / 2 + 7) & ~uint64_t{7};
  // A movie made up of key frames alone gets a single plane set. This needs AllKeyframes, so
  // ScanIndex must have run.
  int sets = m->AllKeyframes ? 1 : 2;
  bool alpha = (m->EffectiveFlags & VELD_OPEN_WITH_ALPHA) != 0;
  VeldPlaneSet* ps = nullptr;
  HeapGroup group;
  // The group fills these local pointers because the plane set that is to hold them is part of the
  // block being allocated.
  uint8_t* planes[2][4] = {};
  for (int s = 0; s < sets; ++s) {
    group.Add(&planes[s][VELD_PLANE_LUMA], lw * lh);
    group.Add(&planes[s][VELD_PLANE_SLOT2], cw * ch);
    group.Add(&planes[s][VELD_PLANE_SLOT3], cw * ch);
    if (alpha) group.Add(&planes[s][VELD_PLANE_ALPHA], lw * lh);
  }
  uint64_t bytes = 0;
  ps = static_cast<VeldPlaneSet*>(group.Allocate(sizeof(VeldPlaneSet), &bytes));
  if (!ps) return false;
  ps->SetCount = sets;
  ps->LumaWidth = static_cast<int32_t>(lw);
  ps->LumaHeight = static_cast<int32_t>(lh);
  ps->ChromaWidth = static_cast<int32_t>(cw);
  ps->ChromaHeight = static_cast<int32_t>(ch);
  ps->Current = 0;
  for (int s = 0; s < sets; ++s) {
    for (int p = 0; p < 4; ++p) {
      // The block comes zero-filled, so a skipped alpha entry stays with Present 0 and a null
      // pointer.
      if (p == VELD_PLANE_ALPHA && !alpha) continue;
      bool luma = p == VELD_PLANE_LUMA || p == VELD_PLANE_ALPHA;
      ps->Sets[s][p].Present = 1;
      ps->Sets[s][p].Data = planes[s][p];
      ps->Sets[s][p].Pitch = static_cast<int32_t>(luma ? lw : cw);
    }
  }
  m->PlaneSet = ps;
  // The plane set lies at the start of the block, so freeing this pointer frees all planes with
  // it.
  m->PlaneBlock = ps;
  m->MemoryUsed += static_cast<uint32_t>(bytes);
  return true;
}

// Output rate that keeps sound in pace with an overridden frame rate, rounded.
uint32_t OutputRate(const VeldMovie* m, uint32_t rate) {
  // A rate or denominator of 0 gives no ratio to scale by, so the sound keeps its own rate.
  if (!m->RateNum || !m->RateDen || !m->FileRateNum) return rate;
  // A 22050 Hz track of a 30/1 movie played at 15/1 gives 22050 * 15 / 30 = 11025. This product
  // may wrap, but it is used only after the test below has ruled that out.
  uint64_t num = uint64_t{rate} * m->RateNum * m->FileRateDen;
  uint64_t den = uint64_t{m->FileRateNum} * m->RateDen;
  // rate (16 bits) x two 32-bit values may pass 64 bits only for absurd rates; divide first then.
  if (uint64_t{rate} * m->RateNum > (~uint64_t{0}) / (m->FileRateDen ? m->FileRateDen : 1)) {
    long double v = static_cast<long double>(rate) * m->RateNum * m->FileRateDen / den + 0.5L;
    return v > 4294967295.0L ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  }
  uint64_t v = (num + den / 2) / den;
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// Opens the tracks of the play list; failed entries are dropped and their records reused.
void OpenTracks(VeldMovie* m, uint32_t listed) {
  // The hook is read once so that all tracks of the movie go through the same sound system.
  VeldTrackOpenFn open = VeldGetTrackOpen();
  uint32_t playing = 0;
  for (uint32_t j = 0; j < listed; ++j) {
    uint32_t idx = static_cast<uint32_t>(m->PlayList[j]);
    uint32_t desc = m->TrackDescs[idx];
    // The slot index never runs ahead of j, so moving surviving entries forward in the play list
    // overwrites none that are still to be read.
    VeldSoundTrack* t = &m->Tracks[playing];
    std::memset(t, 0, sizeof *t);
    if (!TrackPlayable(desc) || !open) continue;
    uint32_t rate = TrackRate(desc);
    uint32_t out_rate = OutputRate(m, rate);
    uint32_t bits = TrackBits(desc);
    uint32_t channels = TrackChannels(desc);
    if (!open(t, out_rate, bits, channels, m->EffectiveFlags, m)) {
      std::memset(t, 0, sizeof *t);
      continue;
    }
    // Rounded up to a multiple of 256, for example 10000 to 10240.
    uint64_t ring = (uint64_t{m->TrackBufferSizes[idx]} + 255) & ~uint64_t{255};
    auto* buffer = static_cast<uint8_t*>(VeldHeapAlloc(ring, 1));
    VeldAudioDecoder* decoder = nullptr;
    // The decoder works at the track's own rate, while the device was opened with the scaled
    // output rate.
    if (buffer) decoder = CreateAudioDecoder(rate, channels, TrackUsesDct(desc));
    if (!buffer || !decoder) {
      // The driver is already open here, and Shutdown is reached through the record, so it must be
      // called before the record is cleared.
      if (t->Shutdown) t->Shutdown(t);
      VeldHeapFree(buffer);
      std::memset(t, 0, sizeof *t);
      continue;
    }
    m->MemoryUsed += static_cast<uint32_t>(ring);
    m->SoundRingBytes += static_cast<uint32_t>(ring);
    CountTrackOpened();
    t->EightBit = bits == 8;
    t->RingSize = static_cast<uint32_t>(ring);
    t->RingStart = t->WritePos = t->ReadPos = buffer;
    t->RingEnd = buffer + ring;
    t->Fill = 0;
    // 750 ms of 16-bit output: stereo at 22050 Hz is 88200 bytes a second, so 66150, cut to 66148
    // to stay a multiple of 4. The ring size is the upper limit, since a ring cannot hold more
    // than that.
    uint64_t prebuffer = (uint64_t{channels} * out_rate * 2) * 750 / 1000;
    prebuffer &= ~uint64_t{3};
    if (prebuffer > ring) prebuffer = ring;
    t->PrebufferAmount = static_cast<uint32_t>(prebuffer);
    t->Decoder = decoder;
    // At 30/1 three quarters of a second is 90 / 4 = 22 frames, so a 300-frame movie gets 278.
    // Shorter movies can give a negative number. Open has already replaced a zero denominator.
    uint64_t tail = uint64_t{m->FileRateNum} * 3 / (uint64_t{m->FileRateDen} * 4);
    t->LastSyncFrame = static_cast<int32_t>(static_cast<int64_t>(m->FrameCount) - static_cast<int64_t>(tail));
    m->PlayList[playing++] = static_cast<int32_t>(idx);
  }
  // Counts just the complete records at the front of the array, which are the ones DestroyMovie
  // shuts down.
  m->PlayingCount = playing;
}

// Releases what an open set up before the movie block existed.
VeldMovie* FailEarly(VeldReader* reader, bool memory, const char* text) {
  // A memory source opened no file, so there is none to release.
  if (!memory) reader->ReleaseFile(reader);
  SetError(text);
  // A failed open uses up the track list too, so it does not carry over to the next one.
  ResetTrackList();
  return nullptr;
}

// For failures after the movie block exists. The record passed in must be the heap one, because
// DestroyMovie frees it along with the blocks it owns.
VeldMovie* FailMovie(VeldMovie* m, const char* text) {
  DestroyMovie(m);
  SetError(text);
  ResetTrackList();
  return nullptr;
}

// Collects the header facts in a record on the stack, sizes one block from them, then moves into
// that block. Failures before the move go through FailEarly, later ones through FailMovie. A
// source_bytes of 0 means the size of a memory source is unknown.
VeldMovie* Open(const void* source, uint64_t source_bytes, uint32_t flags) {
  using namespace veld::io;
  // A list preset for another open must not affect one that did not ask for it.
  if (!(flags & VELD_OPEN_TRACK_LIST)) ResetTrackList();
  VeldMovie tmpl;
  std::memset(&tmpl, 0, sizeof tmpl);
  uint32_t start = TOVTimerRead();
  ClearError();

  bool memory = (flags & VELD_OPEN_IN_MEMORY) != 0;
  const auto* bytes = static_cast<const uint8_t*>(source);
  // Starts zeroed, so bytes that a failed read leaves unfilled cannot pass for the magic.
  uint8_t head[kHeaderBytes] = {};
  if (memory) {
    ReaderSetupNone(&tmpl.Reader);
    // A known size below 44 bytes is refused before the copy. With an unknown size the caller must
    // provide at least that many readable bytes.
    if (!bytes || (source_bytes && source_bytes < kHeaderBytes)) return FailEarly(&tmpl.Reader, true, kNotVeld);
    std::memcpy(head, bytes, kHeaderBytes);
  } else {
    bool ok = (flags & VELD_OPEN_FROM_HANDLE)
                  ? ReaderSetupHandle(&tmpl.Reader, static_cast<int>(reinterpret_cast<intptr_t>(source)))
                  : ReaderSetupFile(&tmpl.Reader, static_cast<const char*>(source));
    // Does not go through FailEarly, which would call ReleaseFile on a reader whose setup failed.
    if (!ok) {
      SetError(kOpenError);
      ResetTrackList();
      return nullptr;
    }
    tmpl.Reader.ReadDirect(&tmpl.Reader, 0, head, kHeaderBytes);
  }

  Header h = ParseHeader(head);
  uint32_t revision = 0;
  if (!RevisionBits(h.magic, &revision) || tmpl.Reader.ErrorFlag) return FailEarly(&tmpl.Reader, memory, kNotVeld);
  // Later code divides by the frame count and loads frame 1, so an empty movie must stop here.
  if (!h.frame_count) return FailEarly(&tmpl.Reader, memory, kNoFrames);
  if (h.width > kMaxDimension || h.height > kMaxDimension) return FailEarly(&tmpl.Reader, memory, kNotVeld);

  // The tables must fit inside the movie and inside the bytes that are really there, and
  // the index must cover every frame. Buffers are never sized past the data that exists,
  // whatever the header claims.
  uint64_t movie_end = uint64_t{h.size_field} + 8;
  // For memory of unknown size the header's own claim is the only bound there is.
  uint64_t available = memory ? (source_bytes ? source_bytes : movie_end) : ReaderAvailableBytes(&tmpl.Reader, movie_end);
  uint64_t data_end = available < movie_end ? available : movie_end;
  // Two tracks and an index count of 100 give 44 + 24 + 404 = 472. In 64 bits the largest header
  // values cannot wrap to a small sum that would pass the test.
  uint64_t tables_end = kHeaderBytes + uint64_t{h.tracks} * 12 + (uint64_t{h.index_count} + 1) * 4;
  if (h.index_count < h.frame_count || tables_end > data_end) return FailEarly(&tmpl.Reader, memory, kHeaderError);

  VeldMovie* m = &tmpl;
  m->Revision = static_cast<char>(h.magic >> 24);
  m->FrameCount = h.frame_count;
  m->MaxFrameBytes = h.max_frame;
  m->IndexCount = h.index_count;
  m->FileWidth = h.width;
  m->FileHeight = h.height;
  m->HeaderFlags = h.flags;
  m->SizeField = h.size_field;
  m->TrackCount = h.tracks;
  m->MovieEnd = movie_end;
  m->SourceBytes = memory ? source_bytes : 0;

  // Effective flags and display option.
  uint32_t eff = (flags | (h.flags & VELD_HEADER_GRAYSCALE)) & ~VELD_OPEN_DOUBLING;
  // Asking for alpha has no effect when the header does not announce it.
  if (!(h.flags & VELD_HEADER_ALPHA)) eff &= ~VELD_OPEN_WITH_ALPHA;
  // The caller's option wins over the header's: 0 means take the header's, and 7 means none even
  // if the header has one. A 7 in the header counts as none too.
  uint32_t option = (flags & VELD_OPEN_DOUBLING) >> 28;
  if (option == 7)
    option = 0;
  else if (!option)
    option = (h.flags & VELD_HEADER_DISPLAY) >> 28;
  if (option == 7) option = 0;
  eff |= option << 28;
  eff |= revision;
  m->EffectiveFlags = eff;
  // Options 1 and 2 double the height, 3 the width, 4 and 5 both.
  bool double_height = option == 1 || option == 2 || option == 4 || option == 5;
  bool double_width = option == 3 || option == 4 || option == 5;
  m->OutWidth = static_cast<int32_t>(h.width * (double_width ? 2 : 1));
  m->OutHeight = static_cast<int32_t>(h.height * (double_height ? 2 : 1));

  // Rate: a zero denominator plays as fast as possible (0/1).
  if (!h.rate_den) {
    h.rate_num = 0;
    h.rate_den = 1;
  }
  m->FileRateNum = h.rate_num;
  m->FileRateDen = h.rate_den;
  m->RateNum = h.rate_num;
  m->RateDen = h.rate_den;
  uint32_t num, den;
  // The flag is tested first, so an open that does not ask for the override leaves the pending
  // rate in place. The file's own rate is kept apart because OutputRate needs the ratio of the
  // two.
  if ((flags & VELD_OPEN_RATE_OVERRIDE) && TakePendingRate(&num, &den)) {
    m->RateNum = num;
    m->RateDen = den ? den : 1;
  }
  // Frames per second, rounded: 30000/1001 gives 30500 / 1001 = 30.
  uint64_t history = (uint64_t{h.rate_num} + h.rate_den / 2) / h.rate_den;
  // A 0/1 rate would otherwise leave the history arrays empty and the window of ScanIndex without
  // length.
  if (!history) history = 1;
  if (history > 0xFFFFFFFFu) history = 0xFFFFFFFFu;
  m->HistoryLength = static_cast<uint32_t>(history);

  // Block map geometry.
  m->BlockColumns = (h.width + 15) / 16;
  // Blocks cover 16 x 16 pixels, with partial ones counted whole: 100 x 50 gives 7 columns and 4
  // rows, so 28 blocks, or 56 with doubled height. Doubled width does not add columns.
  uint64_t rows = (uint64_t{h.height} + 15) / 16 * (double_height ? 2 : 1);
  m->Blocks = static_cast<uint32_t>(uint64_t{m->BlockColumns} * rows);
  m->FullCopyLimit = m->Blocks / 4;

  // One block for the record and its bookkeeping buffers.
  uint32_t listed[VELD_MAX_TRACK_LIST];
  uint32_t list_count = PendingTrackList(listed);
  // Aligned tables are used where they lie, so the caller's memory must outlive the movie.
  bool tables_in_source = memory && (reinterpret_cast<uintptr_t>(bytes) & 3) == 0;
  HeapGroup group;
  VeldMovie staged;  // pointer targets, copied into the record after the allocation
  std::memset(&staged, 0, sizeof staged);
  group.Add(&staged.BlockMap, uint64_t{m->Blocks} + 16);
  uint32_t** history_arrays[7] = {&staged.HistoryDecodeStart, &staged.HistoryVideoMs, &staged.HistoryAudioMs,
                                 &staged.HistoryBlitMs, &staged.HistoryForegroundReadMs, &staged.HistoryIdleReadMs,
                                 &staged.HistoryBackgroundReadMs};
  // An absurdly high rate makes these arrays exceed the heap's block limit; the group then fails
  // as a whole and the open reports that memory ran out.
  for (auto* a : history_arrays) group.Add(a, history * 4);
  // Room for at least one record is taken even when the track list is empty.
  group.Add(&staged.Tracks, uint64_t{list_count ? list_count : 1} * sizeof(VeldSoundTrack));
  group.Add(&staged.PlayList, uint64_t{list_count} * 4);
  uint32_t stream_sizes[VELD_STREAM_COUNT];
  // Uses the output width, after any doubling, rounded up to 16 as VeldStreamBufferSizes expects.
  uint32_t rounded_width = (static_cast<uint32_t>(m->OutWidth) + 15) & ~15u;
  VeldStreamBufferSizes(rounded_width, stream_sizes);
  for (int i = 0; i < VELD_STREAM_COUNT; ++i) {
    staged.StreamBuffers.Size[i] = stream_sizes[i];
    group.Add(&staged.StreamBuffers.Buffer[i], stream_sizes[i]);
  }
  uint32_t* own_index = nullptr;
  uint32_t* own_sizes = nullptr;
  uint32_t* own_descs = nullptr;
  uint32_t* own_ids = nullptr;
  if (!tables_in_source) {
    group.Add(&own_index, (uint64_t{h.index_count} + 1) * 4);
    group.Add(&own_sizes, uint64_t{h.tracks} * 4);
    group.Add(&own_descs, uint64_t{h.tracks} * 4);
    group.Add(&own_ids, uint64_t{h.tracks} * 4);
  }
  uint64_t block_bytes = 0;
  auto* movie = static_cast<VeldMovie*>(group.Allocate(sizeof(VeldMovie), &block_bytes));
  if (!movie) return FailEarly(&tmpl.Reader, memory, kNoMemory);
  // Must come before the pointers are filled in, since it overwrites the whole record. From here
  // on the reader in the record is the one in use, not the one on the stack.
  std::memcpy(movie, &tmpl, sizeof tmpl);
  m = movie;
  m->BlockMap = staged.BlockMap;
  for (int i = 0; i < 7; ++i) {
    uint32_t** dst[7] = {&m->HistoryDecodeStart, &m->HistoryVideoMs, &m->HistoryAudioMs, &m->HistoryBlitMs,
                         &m->HistoryForegroundReadMs, &m->HistoryIdleReadMs, &m->HistoryBackgroundReadMs};
    *dst[i] = *history_arrays[i];
  }
  m->Tracks = staged.Tracks;
  m->PlayList = staged.PlayList;
  m->StreamBuffers = staged.StreamBuffers;
  m->MemoryUsed = static_cast<uint32_t>(block_bytes);

  // Tables.
  if (tables_in_source) {
    // The file order is buffer sizes, descriptors, identifiers, index; each of the first three
    // takes one word per track.
    const auto* words = reinterpret_cast<const uint32_t*>(bytes + kHeaderBytes);
    m->TrackBufferSizes = words;
    m->TrackDescs = words + h.tracks;
    m->TrackIdentifiers = words + 2 * uint64_t{h.tracks};
    m->FrameIndex = words + 3 * uint64_t{h.tracks};
  } else if (memory) {
    // A source that is not 4-byte aligned gets aligned copies of its tables.
    const uint8_t* p = bytes + kHeaderBytes;
    std::memcpy(own_sizes, p, uint64_t{h.tracks} * 4);
    std::memcpy(own_descs, p + uint64_t{h.tracks} * 4, uint64_t{h.tracks} * 4);
    std::memcpy(own_ids, p + uint64_t{h.tracks} * 8, uint64_t{h.tracks} * 4);
    std::memcpy(own_index, p + uint64_t{h.tracks} * 12, (uint64_t{h.index_count} + 1) * 4);
  } else {
    VeldReader* r = &m->Reader;
    // Only the first read names a position and the others pass -1, so the calls must stay in file
    // order. One look at ErrorFlag after the last covers all four.
    r->ReadDirect(r, kHeaderBytes, own_sizes, h.tracks * 4);
    r->ReadDirect(r, -1, own_descs, h.tracks * 4);
    r->ReadDirect(r, -1, own_ids, h.tracks * 4);
    r->ReadDirect(r, -1, own_index, (h.index_count + 1) * 4);
    if (r->ErrorFlag) return FailMovie(m, kHeaderError);
  }
  if (!tables_in_source) {
    m->TrackBufferSizes = own_sizes;
    m->TrackDescs = own_descs;
    m->TrackIdentifiers = own_ids;
    m->FrameIndex = own_index;
  }
  // Has to pass before the bisection and the size calculations below, which rely on ordered
  // offsets.
  if (!IndexIsSound(m, tables_end)) return FailMovie(m, kHeaderError);
  // A file cut short holds only the frames that end before its last byte; the rest are
  // reported missing when they are loaded instead of being read as garbage.
  m->FramesPresent = CountFramesPresent(m, data_end);

  // Needs HistoryLength and supplies both the peak span, used as the default ring size, and the
  // key frame flag that AllocatePlanes reads.
  ScanIndex(m);
  if (!AllocatePlanes(m)) return FailMovie(m, kNoMemory);

  // Read-buffer size and simulated speed.
  uint32_t requested = m->PeakSpan, speed = 0, pending;
  if ((flags & VELD_OPEN_BUFFER_SIZE) && TakePendingReadBuffer(&pending)) requested = pending;
  if ((flags & VELD_OPEN_READ_SPEED) && TakePendingReadSpeed(&pending)) speed = pending;

  uint64_t first_frame = IndexOffset(m->FrameIndex[0]);
  VeldReader* r = &m->Reader;
  if (memory) {
    // Frames are used in place, without a copy. Preload starts at the first frame, not at the
    // start of the movie. PreloadBlock stays null, so closing does not free the caller's memory.
    m->Preload = bytes + first_frame;
    m->PreloadBytes = data_end > first_frame ? data_end - first_frame : 0;
  } else {
    uint32_t ring = r->RoundBufferSize(r, requested);
    // A ring of 90 percent of the movie or more switches to reading it whole: for a size field of
    // 1000000 that starts at 900000.
    if (uint64_t{ring} * 10 >= uint64_t{h.size_field} * 9) m->EffectiveFlags |= VELD_OPEN_WHOLE_FILE;
    // A ring larger than the file's data would never be filled.
    uint32_t data_ring = r->RoundBufferSize(r, static_cast<uint32_t>(data_end < 0xFFFF0000u ? data_end : 0xFFFF0000u));
    if (ring > data_ring) ring = data_ring;
    if (m->EffectiveFlags & VELD_OPEN_WHOLE_FILE) {
      uint64_t data_bytes = data_end > first_frame ? data_end - first_frame : 0;
      // The limit also keeps the 32-bit casts of data_bytes below from losing bits.
      auto* all = static_cast<uint8_t*>(data_bytes + 64 <= kHeapBlockLimit ? VeldHeapAlloc(data_bytes + 64, 0) : nullptr);
      if (!all) return FailMovie(m, kNoMemory);
      m->PreloadBlock = all;
      m->MemoryUsed += static_cast<uint32_t>(data_bytes + 64);
      r->AttachBuffer(r, nullptr, 0, movie_end, 0);
      uint32_t got = r->ReadBuffered(r, static_cast<int64_t>(first_frame), all, static_cast<uint32_t>(data_bytes));
      // The block was taken without zeroing, so the part that was not read and the 64 spare bytes
      // are cleared here.
      std::memset(all + got, 0, static_cast<size_t>(data_bytes - got + 64));
      // A truncated file keeps what it has; frames past the end fail when they are loaded.
      r->ErrorFlag = 0;
      m->Preload = all;
      m->PreloadBytes = got;
      r->ReleaseFile(r);
      r->ForegroundReadMs = 0;
    } else {
      uint64_t frame_buffer = m->MaxFrameBytes;
      uint64_t data_bytes = data_end > first_frame ? data_end - first_frame : 0;
      // The header's largest frame size is a mere claim, so the buffer never grows past the frame
      // data that exists.
      if (frame_buffer > data_bytes) frame_buffer = data_bytes;
      HeapGroup ring_group;
      ring_group.Add(&m->FrameBuffer, frame_buffer + 64);
      uint64_t ring_bytes = 0;
      // The ring is the primary object and the frame buffer follows it in the same block, so
      // ReadBlock frees both.
      void* block = ring_group.Allocate(ring, &ring_bytes);
      if (!block) return FailMovie(m, kNoMemory);
      m->ReadBlock = block;
      m->FrameBufferSize = static_cast<uint32_t>(frame_buffer);
      m->ReadBuffer = ring ? static_cast<uint8_t*>(block) : nullptr;
      m->ReadBufferSize = ring;
      m->MemoryUsed += static_cast<uint32_t>(ring_bytes);
      // The ring is filled only up to the bytes that are really there, so that a file cut
      // short still plays up to where it ends.
      r->AttachBuffer(r, m->ReadBuffer, ring, data_end, speed);
    }
  }

  m->CurrentFrame = -1;
  m->DirtyRectCount = -1;
  // Two frame times in milliseconds: 2000 / 30 = 66 at 30/1.
  m->LatenessLimit =
      m->RateNum ? static_cast<uint32_t>(uint64_t{2000} * m->RateDen / m->RateNum) : 2000;
  m->VideoEnabled = 1;
  // Runs before any track is opened or service client added. Its outcome is not checked: a first
  // frame that cannot be read still yields an open movie, with ReadFailed set.
  VeldLoadFrameData(m, 1);
  // Taken here, so opening the sound tracks and the filling of the ring at the end are not
  // included.
  m->OpenMillis = TOVTimerRead() - start;

  // Play list: the first track of each requested identifier.
  uint32_t count = 0;
  for (uint32_t j = 0; j < list_count; ++j) {
    for (uint32_t t = 0; t < h.tracks; ++t) {
      // An identifier without a matching track is dropped, and one requested twice puts the same
      // track in the list twice. At most one entry is added per request, which is what PlayList
      // was sized for.
      if (m->TrackIdentifiers[t] == listed[j]) {
        m->PlayList[count++] = static_cast<int32_t>(t);
        break;
      }
    }
  }
  ResetTrackList();
  OpenTracks(m, count);

  // Locks and clients are set up before either client is added, as a service thread may pick one
  // up at once. The sound client is set up even without playing tracks because VeldClose locks it
  // in any case.
  ReaderInstallClientLocks(r);
  InitReadClient(m);
  InitSoundClient(m);
  if (m->PlayingCount) {
    m->SoundStarted = 1;
    ServiceAddClient(kSoundService, &m->SoundClient);
  }
  if (!(m->EffectiveFlags & VELD_OPEN_NO_BG_READ) && !m->Preload) ServiceAddClient(kReadService, &r->ReadClient);

  // Fills the ring on the calling thread, so the open does not return until FillStep reports 0.
  if (!m->Preload && !(flags & VELD_OPEN_NO_PREFILL)) {
    while (r->FillStep(r) != 0) {
    }
  }
  return m;
}

}  // namespace
}  // namespace veld::format

extern "C" VeldMovie* VeldOpen(const void* source, uint32_t flags) {
  return veld::format::Open(source, 0, flags);
}

extern "C" VeldMovie* VeldOpenMemory(const void* data, uint64_t size, uint32_t flags) {
  // Refused here because Open would take a size of 0 as unknown and fall back on the header's
  // claim.
  if (!size) {
    veld::format::SetError("Not a Veld file.");
    veld::format::ResetTrackList();
    return nullptr;
  }
  return veld::format::Open(data, size, flags | VELD_OPEN_IN_MEMORY);
}
