// Playback statistics: the recent window from the history rings, and the whole playback.
#include <cstring>

#include "veld/format/veld_file.h"
#include "veld/io/reader_atomic.h"
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"

namespace {

using veld::io::AtomicLoad;

// Brings the blit total and the slowest-frame figures up to now. Each helper clears the mark it
// closes, so asking for statistics twice counts nothing twice, but the rest of that frame's time
// is no longer measured.
void CloseTimers(VeldMovie* m) {
  const uint32_t now = veld::timing::Now();
  veld::timing::CloseBlitTimer(m, now);
  veld::timing::CloseFrameTimer(m, now);
}

}  // namespace

extern "C" void VeldFillRecentStats(uint32_t frames, VeldMovie* m, VeldRecentStats* s) {
  if (!m || !s) return;
  CloseTimers(m);
  std::memset(s, 0, sizeof *s);
  const uint32_t len = m->HistoryLength ? m->HistoryLength : 1;
  uint32_t a = frames;
  // A ring of len slots gives at most len - 1 differences, so 0 or too long a request becomes
  // that.
  if (a == 0 || a >= len) a = len - 1;
  const int32_t current = m->CurrentFrame;
  // Early in the movie fewer frames lie behind: at frame 5 a request for 20 becomes 4.
  if (current < int32_t(a)) a = current <= 1 ? 1 : uint32_t(current - 1);
  const uint32_t pos = m->HistoryPos % len;
  // HistoryPos moves down with each decode, so older slots lie above it, wrapping: with len 30,
  // pos 28 and a 5, the older end is slot 3.
  const uint32_t back = (pos + a) % len;
  s->FrameNumber = uint32_t(m->DecodedFrame);
  s->RateNum = m->RateNum;
  s->RateDen = m->RateDen;
  s->Frames = a;
  s->Millis = m->HistoryDecodeStart[pos] - m->HistoryDecodeStart[back];
  if (s->Millis == 0) s->Millis = 1;
  // The slots hold running totals stored as a decode starts, so the newest frame's own decode is
  // not yet in these differences.
  s->VideoMs = m->HistoryVideoMs[pos] - m->HistoryVideoMs[back];
  s->AudioMs = m->HistoryAudioMs[pos] - m->HistoryAudioMs[back];
  s->ForegroundReadMs = m->HistoryForegroundReadMs[pos] - m->HistoryForegroundReadMs[back];
  s->IdleReadMs = m->HistoryIdleReadMs[pos] - m->HistoryIdleReadMs[back];
  s->BackgroundReadMs = m->HistoryBackgroundReadMs[pos] - m->HistoryBackgroundReadMs[back];
  s->BlitMs = m->HistoryBlitMs[pos] - m->HistoryBlitMs[back];
  s->ReadTargetFill = AtomicLoad(m->Reader.TargetFill);
  s->ReadFill = AtomicLoad(m->Reader.Fill);
  // Bytes of the window's frames from the index; near the start the window is the first
  // `a` frames.
  if (a > 0 && m->FileRateDen && current >= 1 && uint32_t(current) <= m->IndexCount) {
    // The window ends before the current frame: at frame 10 with a 4, hi is 9 and lo is 5, which
    // spans frames 6 to 9.
    uint32_t hi = uint32_t(current) - 1, lo;
    if (hi >= a) {
      lo = hi - a;
    } else {
      lo = 0;
      hi = a <= m->IndexCount ? a : m->IndexCount;
    }
    const uint64_t bytes = uint32_t(m->FrameIndex[hi] - m->FrameIndex[lo]);
    // Uses the file's own rate, not the rate in effect: 40000 bytes in 4 frames at 30/1 give
    // 300000 bytes per second.
    s->DataRate = uint32_t(bytes * m->FileRateNum / (uint64_t(a) * m->FileRateDen));
  }
}

extern "C" void VeldFillPlaybackStats(VeldPlaybackStats* s, VeldMovie* m) {
  if (!s || !m) return;
  CloseTimers(m);
  std::memset(s, 0, sizeof *s);
  const VeldReader& r = m->Reader;
  s->Width = m->FileWidth;
  s->Height = m->FileHeight;
  s->PlaybackMs = m->PlaybackStart ? veld::timing::Now() - m->PlaybackStart : 0;
  s->FileRateNum = m->FileRateNum;
  s->FileRateDen = m->FileRateDen;
  s->RateNum = m->RateNum;
  s->RateDen = m->RateDen;
  s->OpenMs = m->OpenMillis;
  s->FrameCount = m->FrameCount;
  s->FramesDecoded = m->FramesDecoded;
  s->SkippedFrames = 0;
  s->SkippedBlits = m->BlitsSkipped;
  s->SoundSkips = m->Underruns;
  s->BlitMs = m->BlitMs;
  s->ForegroundReadMs = AtomicLoad(r.ForegroundReadMs);
  s->VideoMs = m->VideoMs;
  s->AudioMs = m->AudioMs;
  s->IdleReadMs = AtomicLoad(r.IdleReadMs);
  s->BackgroundReadMs = AtomicLoad(r.BackgroundReadMs);
  // The added 1 avoids a division by zero before any read time has been counted.
  s->ReadSpeed = uint32_t(AtomicLoad(r.TotalBytesRead) * 1000 / (uint64_t(AtomicLoad(r.TotalReadMs)) + 1));
  s->SlowestMs = m->SlowestMs;
  s->SecondSlowestMs = m->SecondSlowestMs;
  s->SlowestFrame = m->SlowestFrame;
  s->SecondSlowestFrame = m->SecondSlowestFrame;
  // Counts from the first frame's offset, leaving out what precedes it; without an index both
  // averages come out 0.
  const uint64_t data = m->FrameIndex ? uint32_t(m->SizeField - veld::IndexOffset(m->FrameIndex[0])) : 0;
  if (m->FrameCount) {
    if (m->FileRateDen)
      s->AverageDataRate = uint32_t(data * m->FileRateNum / (uint64_t(m->FrameCount) * m->FileRateDen));
    s->AverageFrameSize = uint32_t(data / m->FrameCount);
  }
  s->MemoryUsed = m->MemoryUsed;
  s->ReadBufferSize = m->ReadBufferSize;
  s->HighestReadFill = AtomicLoad(r.HighestFill);
  s->PeakSpan = m->PeakSpan;
  s->PeakSpanFrame = m->PeakSpanFrame + 1;
}
