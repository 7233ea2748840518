// The queued sound system: 16 transfer buffers of 1/16 s handed to the device in turn.
// Playback starts once half a second (or the movie's whole sound) is queued; finished
// buffers are found by polling their done marks, and all 16 found done means the device
// ran dry.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/audio_sdl.h"
#include "veld/sound/sound_drivers.h"

namespace veld::sound {
namespace {

// Plays a track through a fixed set of buffers that are refilled as the device finishes them.
// FeedTrack drives each round in a set order: CanAccept notes a free buffer in offered, NextRegion
// gives out its memory, and Submit takes the offer back and queues the bytes. Until playback
// starts, Submit only collects buffers; reaching the threshold writes them together, and later
// ones go out directly. Switching output closes or reopens the device, while the state itself
// lives on in DriverData until Shutdown.
constexpr int kBuffers = 16;

struct QueuedState {
  int32_t playing;
  int32_t paused;
  int32_t offered;  // buffer offered by CanAccept, -1 none
  int32_t last;     // buffer written last, -1 none
  uint32_t queued;  // bytes queued before playing starts
  uint32_t threshold;
  uint32_t total_bytes;
  uint32_t transfer;
  veld::platform::QueuedAudio* device;
  veld::platform::AudioTransfer* table[kBuffers];
  uint32_t submitted[kBuffers];  // bytes written into each buffer
  veld::platform::AudioTransfer headers[kBuffers];
  uint8_t* memory;
};

QueuedState* State(const VeldSoundTrack* t) { return static_cast<QueuedState*>(t->DriverData); }

uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

bool IsDone(const QueuedState* s, int i) {
  return s->table[i]->done.load(std::memory_order_acquire) != 0;
}

void SetUnderrun(VeldSoundTrack* t) {
  std::atomic_ref<int32_t>(t->Underrun).store(1, std::memory_order_release);
}

// Returns to collecting from scratch. With last at -1 the next buffer is 0, which the start loop
// in Submit relies on, as it writes from 0 up to last.
void Idle(QueuedState* s) {
  s->playing = 0;
  s->queued = 0;
  s->offered = -1;
  s->last = -1;
}

// Opens the device: one block holds the 16 buffers (filled with silence); every header
// starts out done (free).
bool OpenDevice(VeldSoundTrack* t, QueuedState* s) {
  const uint32_t bps = OutputBytesPerSecond(t->SampleRate, t->Bits, t->Channels);
  s->transfer = RoundUp(bps / 16, 32);
  s->threshold = RoundUp(bps / 2, 32);
  // A sound shorter than half a second could otherwise never reach the threshold. At 176400 bytes
  // per second a transfer is 11040 bytes and the threshold 88224, so eight full transfers start
  // playback.
  if (s->threshold > s->total_bytes) s->threshold = s->total_bytes;
  Idle(s);
  s->memory = static_cast<uint8_t*>(std::malloc(size_t(s->transfer) * kBuffers));
  if (!s->memory) return false;
  std::memset(s->memory, t->Bits == 8 ? 0x80 : 0, size_t(s->transfer) * kBuffers);
  s->device = veld::platform::QueuedAudioOpen({t->SampleRate, t->Bits, t->Channels});
  if (!s->device) {
    std::free(s->memory);
    s->memory = nullptr;
    return false;
  }
  for (int i = 0; i < kBuffers; ++i) {
    s->table[i] = &s->headers[i];
    s->headers[i].data = s->memory + size_t(i) * s->transfer;
    s->headers[i].length = s->transfer;
    // Marked done although never played, so that CanAccept can offer the buffers at once.
    s->headers[i].done.store(1, std::memory_order_relaxed);
    s->submitted[i] = s->transfer;
  }
  return true;
}

void CloseDevice(QueuedState* s) {
  if (!s->device) return;
  veld::platform::QueuedAudioReset(s->device);
  veld::platform::QueuedAudioClose(s->device);
  s->device = nullptr;
  // The memory goes only after the device, which was handed pointers into it, is reset and closed.
  std::free(s->memory);
  s->memory = nullptr;
  Idle(s);
}

int32_t CanAccept(VeldSoundTrack* t) {
  QueuedState* s = State(t);
  if (s->paused || !t->On || !s->device) return 0;
  if (s->playing) {
    int done = 0;
    for (int i = 0; i < kBuffers; ++i) done += IsDone(s, i);
    if (done == kBuffers) {
      // Going idle makes playback wait for a full threshold again instead of resuming with a
      // single buffer.
      SetUnderrun(t);
      Idle(s);
    }
  }
  // Buffers go round in order: -1 leads to 0, and 15 wraps back to 0.
  const int next = (s->last + 1) % kBuffers;
  if (IsDone(s, next)) {
    s->offered = next;
    return 1;
  }
  for (int i = 0; i < kBuffers; ++i) {
    if (IsDone(s, i)) {
      s->offered = i;
      return 1;
    }
  }
  s->offered = -1;
  return 0;
}

int32_t NextRegion(VeldSoundTrack* t, uint8_t** region, uint32_t* bytes) {
  QueuedState* s = State(t);
  if (s->offered < 0 || !s->device) return 0;
  *region = s->table[s->offered]->data;
  *bytes = s->transfer;
  return 1;
}

int32_t Submit(VeldSoundTrack* t, uint32_t n) {
  QueuedState* s = State(t);
  if (s->offered < 0 || !s->device) return 1;
  // Anything beyond one transfer would run past the end of this buffer's memory.
  if (n > s->transfer) n = s->transfer;
  s->last = s->offered;
  s->offered = -1;
  s->submitted[s->last] = n;
  s->queued += n;
  if (s->playing) {
    // The length is set anew on each write, since the buffer may still carry a shorter one from
    // its previous use.
    s->table[s->last]->length = n;
    veld::platform::QueuedAudioWrite(s->device, s->table[s->last]);
  } else if (s->queued >= s->threshold) {
    // Start: every buffer filled so far, in order, each with the bytes it holds (a
    // short last transfer is not padded with stale sound).
    s->playing = 1;
    for (int i = 0; i <= s->last; ++i) {
      s->table[i]->length = s->submitted[i];
      veld::platform::QueuedAudioWrite(s->device, s->table[i]);
    }
  }
  return 1;
}

int32_t Hold(VeldSoundTrack* t, int32_t pause) {
  QueuedState* s = State(t);
  // Kept even while the device is closed, so that SwitchOutput can pause a newly opened device.
  s->paused = pause ? 1 : 0;
  if (s->device) veld::platform::QueuedAudioPause(s->device, s->paused != 0);
  return s->paused;
}

int32_t SwitchOutput(VeldSoundTrack* t, int32_t on) {
  QueuedState* s = State(t);
  if (!on) {
    CloseDevice(s);
    t->On = 0;
  } else if (!t->On) {
    if (OpenDevice(t, s)) {
      t->On = 1;
      if (s->paused) veld::platform::QueuedAudioPause(s->device, true);
    }
  }
  return t->On;
}

void Shutdown(VeldSoundTrack* t) {
  QueuedState* s = State(t);
  if (!s) return;
  CloseDevice(s);
  t->On = 0;
  delete s;
  t->DriverData = nullptr;
}

int32_t OpenTrack(VeldSoundTrack* t, uint32_t rate, uint32_t bits, uint32_t channels,
                  uint32_t flags, VeldMovie* movie) {
  return QueuedTrackOpen(t, rate, bits, channels, WholeMovieSoundBytes(movie, rate, bits, channels));
}

}  // namespace

int32_t QueuedTrackOpen(VeldSoundTrack* t, uint32_t rate, uint32_t bits, uint32_t channels,
                        uint32_t total_bytes) {
  // Clears the ring fields too, so the ring has to be attached after opening. On failure CanAccept
  // stays null, and FeedTrack skips the track.
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  if (!PlayableFormat(rate, bits, channels)) return 0;
  t->SampleRate = rate;
  t->Bits = bits;
  t->Channels = channels;
  auto* s = new (std::nothrow) QueuedState{};
  if (!s) return 0;
  s->total_bytes = total_bytes;
  if (!OpenDevice(t, s)) {
    delete s;
    return 0;
  }
  t->DriverData = s;
  // Counted in ring bytes, not device bytes, because FeedTrack compares it with the ring's fill.
  t->MinTransfer = RingBytesFor(s->transfer, bits);
  t->On = 1;
  InstallTrackOps(t, {CanAccept, NextRegion, Submit, Hold, SwitchOutput, Shutdown});
  return 1;
}

// Gives a snapshot for inspection: all zero without driver state, and a done count of 0 while the
// device is closed.
QueuedTrackInfo QueuedTrackState(const VeldSoundTrack* t) {
  QueuedTrackInfo info{};
  const QueuedState* s = State(t);
  if (!s) return info;
  info = {s->playing, s->paused, s->offered, s->last, s->queued, s->threshold, s->total_bytes,
          s->transfer, 0};
  if (s->device)
    for (int i = 0; i < kBuffers; ++i) info.done_count += IsDone(s, i);
  return info;
}

}  // namespace veld::sound

extern "C" VeldTrackOpenFn VeldQueuedSoundProvider(void*) { return veld::sound::OpenTrack; }
