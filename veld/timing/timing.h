// The movie library's frame cycle: decoding and advancing frames on the playback clock,
// pausing, skipping late blits, dirty rectangles and the playback statistics.
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"

// Statistics over the last frames (differences of the one-second history rings).
typedef struct VeldRecentStats {
  uint32_t FrameNumber;       // frame last decoded
  uint32_t RateNum, RateDen;  // rate in effect
  uint32_t Frames;            // frames in the window
  uint32_t Millis;            // milliseconds the window spans (at least 1)
  uint32_t VideoMs, AudioMs;
  uint32_t ForegroundReadMs, IdleReadMs, BackgroundReadMs;
  uint32_t BlitMs;
  uint32_t ReadTargetFill, ReadFill;
  uint32_t DataRate;          // bytes per second over the window
} VeldRecentStats;

// Statistics of the whole playback so far (31 words).
typedef struct VeldPlaybackStats {
  uint32_t Width, Height;
  uint32_t PlaybackMs;
  uint32_t FileRateNum, FileRateDen;
  uint32_t RateNum, RateDen;
  uint32_t OpenMs;
  uint32_t FrameCount;
  uint32_t FramesDecoded;
  uint32_t SkippedFrames;  // always 0: frames are never dropped from decoding
  uint32_t SkippedBlits;
  uint32_t SoundSkips;
  uint32_t BlitMs, ForegroundReadMs, VideoMs, AudioMs, IdleReadMs, BackgroundReadMs;
  uint32_t ReadSpeed;      // bytes per second of the device
  uint32_t SlowestMs, SecondSlowestMs, SlowestFrame, SecondSlowestFrame;
  uint32_t AverageDataRate;
  uint32_t AverageFrameSize;
  uint32_t MemoryUsed;
  uint32_t ReadBufferSize;
  uint32_t HighestReadFill;
  uint32_t PeakSpan;
  uint32_t PeakSpanFrame;  // 1-based
} VeldPlaybackStats;

enum : uint32_t {
  VELD_BLIT_STRETCH_FRACTION = 0x04000000u,  // caller stretches vertically by a non-integer factor
  VELD_BLIT_STRETCH_WHOLE = 0x08000000u,     // caller stretches vertically by an integer factor
  VELD_COPY_NO_READ = 0x00200000u,           // copy flag: no read top-up during the copy
};

// What the copy step does with a frame (VeldBlitSkipCheck).
enum : int32_t {
  VELD_BLIT_SKIP = -1,      // copy nothing and report 1
  VELD_BLIT_DRAW = 0,       // copy normally
  VELD_BLIT_DRAW_LATE = 1,  // copy, and report 1 (late, drawn anyway)
};

extern "C" {

// Decodes the current frame (sound into the tracks' rings, then the video). 0, or 1 when
// the movie cannot go on (a read failed).
int32_t VeldDecodeFrame(VeldMovie* movie);
// Makes the next frame current (frame 1 after the last), recovering from sound underruns.
void VeldAdvanceFrame(VeldMovie* movie);
// 1 while the next frame is not yet due (reading meanwhile), 0 when it should be shown.
int32_t VeldTooEarly(VeldMovie* movie);
// Pauses or resumes; returns the new paused state.
int32_t VeldSetPause(VeldMovie* movie, int32_t pause);
// Dirty rectangles of the decoded frame in DirtyRects; the count (0 = blit the whole frame).
int32_t VeldChangedRects(uint32_t flags, VeldMovie* movie);
void VeldFillRecentStats(uint32_t frames, VeldMovie* movie, VeldRecentStats* stats);
void VeldFillPlaybackStats(VeldPlaybackStats* stats, VeldMovie* movie);

// Called by the copy step before any pixel is copied, with its copy flags: decides whether
// a late frame's blit is skipped (every fourth late frame is drawn).
int32_t VeldBlitSkipCheck(VeldMovie* movie, uint32_t copy_flags);

}

namespace veld::timing {

// Tops up the read ring when it is below three quarters of PlaybackFillLimit: one chunk,
// only if the read client is free at once. For the decode and copy steps of a movie whose
// frames are not all held in memory.
void ReadTopUp(VeldReader* reader, uint32_t peak_span);

}  // namespace veld::timing
