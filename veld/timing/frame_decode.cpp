// Decoding the current frame: its sound packets into the playing tracks' rings, then the
// video into the next plane set, with the history rings and time totals kept up to date.
#include <cstring>

#include "veld/format/frame_payload.h"
#include "veld/format/veld_file.h"
#include "veld/io/reader_atomic.h"
#include "veld/sound/sound_decode.h"
#include "veld/sound/sound_movie.h"
#include "veld/sound/sound_output.h"
#include "veld/timing/timing.h"
#include "veld/timing/timing_internal.h"
#include "veld/video/video_decoder.h"

namespace veld::timing {
namespace {

using veld::io::AtomicLoad;

void DecodeVideo(VeldMovie* m) {
  if (!m->VideoEnabled || !m->PlaneSet || !m->BlockMap) return;
  // A skipped blit lets the changed blocks accumulate into the next one.
  if (!m->BlitSkipState) std::memset(m->BlockMap, 0, m->Blocks);
  if (!m->Preload) ReadTopUp(&m->Reader, m->PeakSpan);
  VeldVideoSections video{};
  if (!VeldMovieVideo(m, &video)) return;
  const int32_t key = veld::IndexIsKey(m->FrameIndex[m->CurrentFrame - 1]) ? 1 : 0;
  m->DecodeCount = DecodeVideoPayload(m->PlaneSet, m->BlockMap, int32_t(m->BlockColumns), video.Start,
                                      video.End, key, &m->StreamBuffers, m->EffectiveFlags, m->HeaderFlags);
}

void StoreHistory(VeldMovie* m, uint32_t start) {
  const uint32_t len = m->HistoryLength ? m->HistoryLength : 1;
  m->HistoryPos = m->HistoryPos == 0 ? len - 1 : m->HistoryPos - 1;
  if (m->HistoryPos >= len) m->HistoryPos = len - 1;
  const uint32_t p = m->HistoryPos;
  const VeldReader& r = m->Reader;
  m->HistoryDecodeStart[p] = start;
  m->HistoryVideoMs[p] = m->VideoMs;
  m->HistoryAudioMs[p] = m->AudioMs;
  m->HistoryBlitMs[p] = m->BlitMs;
  m->HistoryForegroundReadMs[p] = AtomicLoad(r.ForegroundReadMs);
  m->HistoryIdleReadMs[p] = AtomicLoad(r.IdleReadMs);
  m->HistoryBackgroundReadMs[p] = AtomicLoad(r.BackgroundReadMs);
}

}  // namespace

void ReadTopUp(VeldReader* r, uint32_t peak_span) {
  if (!r->FillStep || AtomicLoad(r->ReadingNow)) return;
  if (AtomicLoad(r->Fill) < uint64_t(PlaybackFillLimit(r, peak_span)) * 3 / 4) r->FillStep(r);  // gives way if the lock is taken
}

}  // namespace veld::timing

extern "C" int32_t VeldDecodeFrame(VeldMovie* m) {
  using namespace veld::timing;
  if (!m || m->CurrentFrame < 1) return m ? 1 : 0;
  InstallCopyHooks();
  if (m->CurrentFrame == m->DecodedFrame) return 0;
  if (m->RestartFlag) {
    m->RestartFlag = 0;
    if (m->SoundStarted) {
      VeldEnableSound(m, 0);
      VeldEnableSound(m, 1);
    }
    m->TimingBase = 0;
    m->PausedElapsed = 0;
    m->LatenessOffset = 0;
  }
  m->SkipThisBlit = 0;
  veld::io::SetBusy(&m->Reader, 1);
  const uint32_t start = Now();
  m->DecodeStart = start;
  StoreHistory(m, start);
  if (m->FramesDecoded == 0) {
    // The previous slot pretends a frame was decoded one frame time earlier.
    const uint32_t len = m->HistoryLength ? m->HistoryLength : 1;
    const uint32_t prev = (m->HistoryPos + 1) % len;
    const uint32_t frame_ms = m->FileRateNum ? uint32_t(1000ull * m->FileRateDen / m->FileRateNum) : 0;
    m->HistoryDecodeStart[prev] = start - frame_ms;
    m->PlaybackStart = start;
    // Reading done during the open counts neither as idle nor as background time.
    veld::io::AtomicStore(m->Reader.IdleReadMs, 0u);
    veld::io::AtomicStore(m->Reader.BackgroundReadMs, 0u);
    m->HistoryIdleReadMs[m->HistoryPos] = m->HistoryIdleReadMs[prev] = 0;
    m->HistoryBackgroundReadMs[m->HistoryPos] = m->HistoryBackgroundReadMs[prev] = 0;
  } else {
    Feed(m);
  }
  m->FrameTimer = start;
  if (veld::io::AtomicLoad(m->Reader.ErrorFlag)) m->ReadFailed = 1;
  if (m->ReadFailed) {
    veld::io::SetBusy(&m->Reader, 0);
    return 1;
  }
  veld::sound::DecodeFrameSound(veld::sound::PlayingTracksOf(m), m->FrameData, m->FrameBytes, m->TrackCount);
  const uint32_t after_sound = Now();
  DecodeVideo(m);
  Feed(m);
  m->DirtyRectCount = -1;
  m->FramesDecoded += 1;
  EnsureTimingBase(m, Now());
  m->DecodeEnd = Now();
  m->AudioMs += after_sound - start;
  m->VideoMs += m->DecodeEnd - after_sound;
  m->DecodedFrame = m->PreviousFrame = m->CurrentFrame;
  veld::io::SetBusy(&m->Reader, 0);
  return 0;
}
