// The open movie record and the open/close entry points of the movie library.
#pragma once
#include <cstdint>

#include "veld/format/sound_track.h"
#include "veld/format/veld_types.h"
#include "veld/io/veld_reader.h"

enum { VELD_MAX_TRACK_LIST = 8, VELD_DIRTY_RECTS = 8 };

// Sources: a file name (no source flag), a file descriptor (VELD_OPEN_FROM_HANDLE, pass
// VELD_FD_SOURCE(fd)) or the whole movie in memory (VELD_OPEN_IN_MEMORY).
#define VELD_FD_SOURCE(fd) ((const void*)(intptr_t)(fd))

// Callers read the fields directly and do not write them (except the display option
// switch the player may make right after opening). Fields shared with the service
// threads are read through veld/io/reader_atomic.h.
typedef struct VeldMovie {
  int32_t OutWidth, OutHeight;  // file size, doubled by the display option
  uint32_t FrameCount;
  int32_t CurrentFrame;         // 1-based, -1 until the first frame's data is loaded
  int32_t PreviousFrame;
  uint32_t RateNum, RateDen;    // rate in effect
  int32_t ReadFailed;
  uint32_t EffectiveFlags;
  uint32_t HeaderFlags;
  uint32_t SizeField;           // movie size minus 8
  int32_t DirtyRects[VELD_DIRTY_RECTS][4];  // x, y, width, height
  int32_t DirtyRectCount;       // -1 when not yet computed
  VeldPlaneSet* PlaneSet;
  uint8_t* BlockMap;            // Blocks bytes plus 16 spare
  uint32_t BlockColumns, Blocks;
  uint32_t MaxFrameBytes;
  uint32_t IndexCount;
  uint32_t TrackCount;
  uint32_t PeakSpan, PeakSpanFrame;
  int32_t PauseState;
  const uint8_t* FrameData;     // the current frame's bytes
  const uint8_t* Preload;       // all frame data when held in memory, else null
  const uint32_t* FrameIndex;   // IndexCount + 1 entries
  VeldReader Reader;
  uint8_t* ReadBuffer;
  uint32_t ReadBufferSize;
  uint32_t FileWidth, FileHeight;
  int32_t* PlayList;            // indices into the track tables of the tracks being played
  const uint32_t* TrackBufferSizes;
  const uint32_t* TrackDescs;
  const uint32_t* TrackIdentifiers;

  // Playback timing.
  uint32_t FramesDecoded, PlaybackStart, DecodeStart, DecodeEnd;
  uint32_t TimingBase, BaseFrame, LatenessLimit, FrameTimer;
  uint32_t SlowestMs, SlowestFrame, SecondSlowestMs, SecondSlowestFrame;
  int32_t SoundStarted, VideoEnabled;
  uint32_t MemoryUsed;
  uint32_t VideoMs, AudioMs, BlitMs;
  uint32_t OpenMillis;
  uint32_t FileRateNum, FileRateDen;
  uint32_t HistoryLength, HistoryPos;
  uint32_t* HistoryDecodeStart;
  uint32_t* HistoryVideoMs;
  uint32_t* HistoryAudioMs;
  uint32_t* HistoryBlitMs;
  uint32_t* HistoryForegroundReadMs;
  uint32_t* HistoryIdleReadMs;
  uint32_t* HistoryBackgroundReadMs;
  uint32_t LastCopyFlags;
  int32_t DecodedFrame;
  uint32_t RestartTimer;
  int32_t RestartFlag;
  uint32_t DecodeCount, FullCopyLimit;
  uint32_t PlayingCount, Underruns;
  VeldSoundTrack* Tracks;
  int32_t BlitSkipState, SkipThisBlit;
  uint32_t BlitsSkipped;
  VeldStreamBuffers StreamBuffers;
  uint32_t LateCount, LatenessOffset, Payback, PausedElapsed;
  uint32_t ReadClientRound, SoundClientRound;  // rounds in which the clients were last served
  VeldServiceClient SoundClient;
  int32_t AllKeyframes;
  void* PlaneBlock;

  // Bookkeeping of this implementation.
  char Revision;                // the header's revision letter
  uint32_t FrameBytes;          // size of the current frame's data
  uint8_t* FrameBuffer;         // holds the current frame when not preloaded
  uint32_t FrameBufferSize;
  uint8_t* PreloadBlock;        // owned copy of the frame data when read whole from a file
  void* ReadBlock;              // the block holding the read ring and the frame buffer
  uint64_t PreloadBytes;        // bytes of frame data held in Preload
  uint64_t MovieEnd;            // header size field + 8
  uint64_t SourceBytes;         // bytes available from a memory source (0 = unknown)
  uint32_t SoundRingBytes;      // sound ring memory, included in MemoryUsed
  uint32_t FramesPresent;       // leading frames whose bytes lie wholly inside the file:
                                // FrameCount unless the file was cut short
} VeldMovie;

extern "C" {

// Opens a movie; null on failure with the reason in VeldLastError.
VeldMovie* VeldOpen(const void* source, uint32_t flags);
// Opens a movie held in memory whose size is known: the block is never read past `size`.
VeldMovie* VeldOpenMemory(const void* data, uint64_t size, uint32_t flags);
// Stops playback and frees everything the movie owns; null is ignored.
void VeldClose(VeldMovie* movie);
// The last error text of the library on this thread ("" when none).
const char* VeldLastError(void);

// Pending open settings, consumed by the next open that asks for them. A negative value
// (or a count below 1) clears the setting.
void VeldPresetFrameRate(int32_t numerator, int32_t denominator);
void VeldPresetReadBuffer(int32_t bytes);
void VeldPresetReadSpeed(int32_t bytes_per_second);
void VeldPresetTracks(int32_t count, const uint32_t* identifiers);

// Makes frame n (1-based; 0 means 1) current: its bytes in FrameData, FrameBytes long.
// A frame that cannot be read sets ReadFailed and the error text (a frame past the end of
// a file that was cut short: "The file ends at frame N of M.").
void VeldLoadFrameData(VeldMovie* movie, int32_t frame);

}
