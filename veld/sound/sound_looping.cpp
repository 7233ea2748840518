// The looping sound system: a 0.6 s buffer played round and round. Sound is written behind
// the play cursor in grants of the free room (less a 1 KiB guard), worked out at most
// every 12 ms from the device cursors. A buffer found at least 90 % empty, or left without
// service for 540 ms, has run dry: two 50 ms chunks of silence go in at the device's write
// cursor and writing continues after them.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/audio_sdl.h"
#include "platform/clock.h"
#include "veld/sound/sound_drivers.h"

namespace veld::sound {
namespace {

constexpr uint32_t kGuard = 1024;       // bytes kept free in front of the play cursor
constexpr uint32_t kCheckPeriod = 12;   // ms between cursor readings
constexpr uint32_t kServiceLimit = 540; // ms without a reading that count as running dry

struct LoopingState {
  veld::platform::LoopingAudio* buffer;
  uint32_t size;
  uint32_t chunk;
  uint32_t rate, bits, channels;
  int32_t playing;
  int32_t stopped;
  uint32_t write_pos;
  uint32_t to_write;  // bytes granted and not yet written
  uint32_t initial;
  uint32_t last_write;
  uint32_t last_play;
  uint32_t mark90;
  uint32_t last_check;
  uint32_t service_limit;
  bool owns;  // this track attached the audio subsystem itself
};

// Library-wide: the audio subsystem is attached once per open track; without a caller's
// parameter the library attaches and detaches it itself.
std::mutex g_lock;
bool g_owns_device = true;
int32_t g_open_tracks = 0;

LoopingState* State(const VeldSoundTrack* t) { return static_cast<LoopingState*>(t->DriverData); }

uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

bool Attach(bool owns) { return owns ? veld::platform::AudioSystemAttach() : true; }
void Detach(bool owns) {
  if (owns) veld::platform::AudioSystemDetach();
}

uint32_t Forward(uint32_t from, uint32_t to, uint32_t size) {
  return to >= from ? to - from : to + size - from;
}

void WriteSilence(LoopingState* s, uint32_t at, uint32_t bytes) {
  uint8_t* mem = veld::platform::LoopingAudioMemory(s->buffer);
  const uint8_t silence = s->bits == 8 ? 0x80 : 0;
  while (bytes > 0) {
    const uint32_t n = bytes < s->size - at ? bytes : s->size - at;
    std::memset(mem + at, silence, n);
    at = (at + n) % s->size;
    bytes -= n;
  }
}

// Two consecutive readings of each cursor within 1 KiB of each other.
void StableCursors(LoopingState* s, uint32_t* play, uint32_t* write) {
  uint32_t p0, w0, p1, w1;
  veld::platform::LoopingAudioPositions(s->buffer, &p0, &w0);
  for (int tries = 0; tries < 16; ++tries) {
    veld::platform::LoopingAudioPositions(s->buffer, &p1, &w1);
    const uint32_t dp = Forward(p0, p1, s->size), dw = Forward(w0, w1, s->size);
    if (dp < kGuard && dw < kGuard) break;
    p0 = p1;
    w0 = w1;
  }
  *play = p1;
  *write = w1;
}

void NoteCursors(LoopingState* s) {
  veld::platform::LoopingAudioPositions(s->buffer, &s->last_play, &s->last_write);
  s->last_check = TOVTimerRead();
}

// Starts playing and waits (briefly) until the device reports its play cursor within the
// first chunk, playing again if the cursor has not moved for 50 ms.
void Start(LoopingState* s) {
  s->playing = 1;
  veld::platform::LoopingAudioPlay(s->buffer);
  uint32_t moved_at = TOVTimerRead(), last = ~0u;
  for (int i = 0; i < 1000; ++i) {
    uint32_t play, write;
    veld::platform::LoopingAudioPositions(s->buffer, &play, &write);
    if (play < s->chunk) break;
    const uint32_t now = TOVTimerRead();
    if (play != last) {
      last = play;
      moved_at = now;
    } else if (now - moved_at > 50) {
      veld::platform::LoopingAudioPlay(s->buffer);
      moved_at = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  NoteCursors(s);
}

// Grants the usable room in front of the write position; 1 when there is a grant.
int32_t Grant(LoopingState* s, uint32_t play) {
  const uint32_t room = Forward(s->write_pos, play, s->size);
  const uint32_t usable = room > kGuard - 1 ? (room - kGuard) & ~3u : 0;
  if (usable == 0 || (usable < s->chunk && s->to_write == 0)) return 0;
  if (usable >= s->mark90) return -1;
  s->to_write = usable;
  return 1;
}

void Underrun(VeldSoundTrack* t, LoopingState* s, uint32_t device_write) {
  std::atomic_ref<int32_t>(t->Underrun).store(1, std::memory_order_release);
  WriteSilence(s, device_write, 2 * s->chunk);
  s->write_pos = (device_write + 2 * s->chunk) % s->size;
  s->to_write = 0;
}

int32_t CanAccept(VeldSoundTrack* t) {
  LoopingState* s = State(t);
  if (!s || s->stopped || !t->On) return 0;
  if (!s->playing) return s->to_write > 0 ? 1 : 0;
  const uint32_t now = TOVTimerRead();
  if (now - s->last_check < kCheckPeriod) return s->to_write > 0 ? 1 : 0;
  uint32_t play, write;
  StableCursors(s, &play, &write);
  const uint32_t dp = Forward(s->last_play, play, s->size);
  const uint32_t dw = Forward(s->last_write, write, s->size);
  if ((dp > dw ? dp - dw : dw - dp) > s->size / 2) return 0;
  const uint32_t since = now - s->last_check;
  s->last_play = play;
  s->last_write = write;
  s->last_check = now;
  if (since >= s->service_limit) {
    Underrun(t, s, write);
    return Grant(s, play) > 0 ? 1 : 0;
  }
  const int32_t grant = Grant(s, play);
  if (grant >= 0) return grant;
  Underrun(t, s, write);
  return Grant(s, play) > 0 ? 1 : 0;
}

int32_t NextRegion(VeldSoundTrack* t, uint8_t** region, uint32_t* bytes) {
  LoopingState* s = State(t);
  if (!s || !t->On || s->to_write == 0) return 0;
  const uint32_t first = s->size - s->write_pos;
  *region = veld::platform::LoopingAudioMemory(s->buffer) + s->write_pos;
  *bytes = s->to_write < first ? s->to_write : first;
  return 1;
}

int32_t Submit(VeldSoundTrack* t, uint32_t n) {
  LoopingState* s = State(t);
  if (!s || !t->On) return 1;
  if (n > s->to_write) n = s->to_write;
  s->write_pos = (s->write_pos + n) % s->size;
  s->to_write -= n;
  if (!s->playing && !s->stopped && s->to_write == 0) Start(s);
  return 1;
}

int32_t Hold(VeldSoundTrack* t, int32_t pause) {
  LoopingState* s = State(t);
  if (!s) return pause ? 1 : 0;
  if (pause) {
    if (s->playing && t->On) veld::platform::LoopingAudioStop(s->buffer);
    s->stopped = 1;
    return 1;
  }
  if (s->stopped && t->On) {
    if (s->playing) {
      veld::platform::LoopingAudioPlay(s->buffer);
      // The buffer stood still while stopped: the pause is no missed service.
      NoteCursors(s);
    } else if (s->to_write == 0) {
      Start(s);
    }
  }
  s->stopped = 0;
  return 0;
}

int32_t SwitchOutput(VeldSoundTrack* t, int32_t on) {
  LoopingState* s = State(t);
  if (!s) return 0;
  if (!on && t->On) {
    veld::platform::LoopingAudioStop(s->buffer);
    for (int i = 0; i < 1000 && veld::platform::LoopingAudioIsPlaying(s->buffer); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    veld::platform::LoopingAudioSetPosition(s->buffer, 0);
    WriteSilence(s, 0, s->size);
    s->playing = 0;
    t->On = 0;
  } else if (on && !t->On) {
    t->On = 1;
    s->playing = 0;
    s->write_pos = 0;
    s->to_write = s->initial;
  }
  return t->On;
}

void Shutdown(VeldSoundTrack* t) {
  LoopingState* s = State(t);
  if (!s) return;
  const bool owns = s->owns;
  veld::platform::LoopingAudioStop(s->buffer);
  s->stopped = 1;
  veld::platform::LoopingAudioClose(s->buffer);
  delete s;
  t->DriverData = nullptr;
  t->On = 0;
  std::lock_guard<std::mutex> hold(g_lock);
  --g_open_tracks;
  Detach(owns);
}

int32_t OpenTrack(VeldSoundTrack* t, uint32_t rate, uint32_t bits, uint32_t channels,
                  uint32_t flags, VeldMovie* movie) {
  return LoopingTrackOpen(t, rate, bits, channels, WholeMovieSoundBytes(movie, rate, bits, channels));
}

}  // namespace

int32_t LoopingTrackOpen(VeldSoundTrack* t, uint32_t rate, uint32_t bits, uint32_t channels,
                         uint32_t total_bytes) {
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  if (!PlayableFormat(rate, bits, channels)) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  const bool owns = g_owns_device;
  if (!Attach(owns)) return 0;
  t->SampleRate = rate;
  t->Bits = bits;
  t->Channels = channels;
  const uint32_t bps = OutputBytesPerSecond(rate, bits, channels);
  auto* s = new (std::nothrow) LoopingState{};
  if (!s) {
    Detach(owns);
    return 0;
  }
  s->owns = owns;
  s->rate = rate;
  s->bits = bits;
  s->channels = channels;
  s->size = RoundUp(uint32_t(uint64_t(bps) * 600 / 1000), 1024);
  s->chunk = RoundUp(uint32_t(uint64_t(bps) * 50 / 1000), 256);
  s->mark90 = uint32_t(uint64_t(s->size) * 90 / 100);
  s->service_limit = kServiceLimit;
  s->buffer = veld::platform::LoopingAudioOpen({rate, bits, channels}, s->size);
  if (!s->buffer) {
    delete s;
    Detach(owns);
    return 0;
  }
  t->DriverData = s;
  t->MinTransfer = RingBytesFor(s->chunk, bits);
  s->initial = total_bytes < s->size ? total_bytes : s->size;
  if (s->initial == 0) s->initial = s->chunk < s->size ? s->chunk : s->size;
  s->initial &= ~3u;
  s->to_write = s->initial;
  s->write_pos = 0;
  s->playing = 0;
  t->On = 1;
  ++g_open_tracks;
  InstallTrackOps(t, {CanAccept, NextRegion, Submit, Hold, SwitchOutput, Shutdown});
  return 1;
}

LoopingTrackInfo LoopingTrackState(const VeldSoundTrack* t) {
  LoopingTrackInfo info{};
  const LoopingState* s = State(t);
  if (!s) return info;
  info = {s->size, s->chunk, s->mark90, s->service_limit, s->playing, s->stopped,
          s->write_pos, s->to_write, s->initial};
  return info;
}

int32_t LoopingOpenTracks() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_open_tracks;
}

}  // namespace veld::sound

extern "C" VeldTrackOpenFn VeldLoopingSoundProvider(void* parameter) {
  using namespace veld::sound;
  std::lock_guard<std::mutex> hold(g_lock);
  if (parameter) {
    g_owns_device = false;
    return OpenTrack;
  }
  if (g_open_tracks == 0) g_owns_device = true;
  if (g_owns_device) {
    // Check once that the device works, then let it go again until a track needs it.
    if (!veld::platform::AudioSystemAttach()) return nullptr;
    veld::platform::AudioSystemDetach();
  }
  return OpenTrack;
}
