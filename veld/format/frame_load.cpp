// Loading a frame's bytes: from the preloaded data or through the read ring.
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "veld/format/format_internal.h"
#include "veld/format/veld_file.h"
#include "veld/io/reader_atomic.h"

namespace {
// A looping movie re-synchronises sound and clock at most once every five minutes.
constexpr uint32_t kRestartMs = 300001;
}  // namespace

extern "C" void VeldLoadFrameData(VeldMovie* m, int32_t frame) {
  if (!m) return;
  if (frame <= 0) frame = 1;
  if (static_cast<uint32_t>(frame) > m->FrameCount) frame = static_cast<int32_t>(m->FrameCount);
  m->SkipThisBlit = 0;
  if (m->PlayingCount) VeldFeedSound(m);
  m->PreviousFrame = m->CurrentFrame;

  if (frame == 1) {
    uint32_t now = TOVTimerRead();
    if (!m->RestartTimer) {
      m->RestartTimer = now ? now : 1;
    } else if (now - m->RestartTimer >= kRestartMs) {
      m->RestartTimer = now ? now : 1;
      m->RestartFlag = 1;
    }
  }

  uint32_t first = veld::IndexOffset(m->FrameIndex[0]);
  uint32_t pos = veld::IndexOffset(m->FrameIndex[frame - 1]);
  uint32_t end = veld::IndexOffset(m->FrameIndex[frame]);
  uint32_t size = end - pos;  // the index was checked at open: never negative
  if (static_cast<uint32_t>(frame) > m->FramesPresent) {
    // Past the end of a file that was cut short: nothing to read.
    char text[64];
    std::snprintf(text, sizeof text, "The file ends at frame %u of %u.", m->FramesPresent, m->FrameCount);
    veld::format::SetError(text);
    m->ReadFailed = 1;
    if (!m->Preload) veld::io::AtomicStore(m->Reader.ErrorFlag, 1);  // as a short read would: the reader stops
    m->FrameData = m->Preload ? m->Preload : m->FrameBuffer;
    m->FrameBytes = 0;
  } else if (m->Preload) {
    if (uint64_t{end} - first > m->PreloadBytes) {
      m->ReadFailed = 1;
      m->FrameData = m->Preload;
      m->FrameBytes = 0;
    } else {
      m->FrameData = m->Preload + (pos - first);
      m->FrameBytes = size;
    }
  } else {
    m->FrameData = m->FrameBuffer;
    if (size > m->FrameBufferSize) {
      // Larger than the header's largest frame: never overflow the frame buffer.
      m->ReadFailed = 1;
      m->FrameBytes = 0;
    } else {
      VeldReader* r = &m->Reader;
      uint32_t got = r->ReadBuffered(r, pos, m->FrameBuffer, size);
      if (got < size) {
        m->ReadFailed = 1;
        std::memset(m->FrameBuffer + got, 0, size - got);
      }
      m->FrameBytes = got;
    }
  }

  if (m->PlayingCount) VeldFeedSound(m);
  m->CurrentFrame = frame;
}
