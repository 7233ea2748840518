// Sound devices over SDL audio, and their simulated twins for tests.
//
// Each device is one SDL audio device whose callback takes the device's own lock and pulls
// bytes from the caller's memory; SDL converts the format when the hardware wants another.
// A simulated device runs the same pull code when the test advances its clock.
#include "platform/audio_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/quiet_stderr.h"

namespace veld::platform {
// Common part of both device kinds. There is no virtual destructor, so a device must be deleted
// through its own type, as the two Close functions do.
struct AudioDevice {
  AudioFormat format{};
  uint32_t frame = 1;  // bytes per sample frame
  uint8_t silence = 0;
  bool simulated = false;
  SDL_AudioDeviceID id = 0;
  std::mutex lock;
  void (*pull)(AudioDevice*, uint8_t*, uint32_t) = nullptr;
  // Simulated clock: milliseconds advanced and frames played so far.
  uint64_t sim_ms = 0;
  uint64_t sim_frames = 0;
  AudioDevice* sim_next = nullptr;
};

// The queue links the caller's own blocks through their next fields; head and tail are both null
// when it is empty.
struct QueuedAudio : AudioDevice {
  AudioTransfer* head = nullptr;
  AudioTransfer* tail = nullptr;
  bool paused = false;
};

struct LoopingAudio : AudioDevice {
  std::vector<uint8_t> memory;
  uint32_t size = 0;
  uint32_t play = 0;
  uint32_t guard = 0;
  bool playing = false;
};

namespace {

// Guards the simulation switches and the device list. It is taken before a device's own lock,
// never while holding one.
std::mutex g_sim_lock;
bool g_simulate = false;
bool g_fail_opens = false;
AudioDevice* g_sim_devices = nullptr;

void SDLCALL DeviceCallback(void* user, Uint8* out, int len) {
  auto* d = static_cast<AudioDevice*>(user);
  std::lock_guard<std::mutex> hold(d->lock);
  d->pull(d, out, uint32_t(len));
}

// Queue: play blocks in order, mark each done once played through; silence when empty.
void PullQueued(AudioDevice* base, uint8_t* out, uint32_t len) {
  auto* d = static_cast<QueuedAudio*>(base);
  while (len > 0 && !d->paused && d->head) {
    AudioTransfer* t = d->head;
    // A request may span blocks: with 60 bytes left in the first and len 100, it takes 60 here and
    // 40 from the next, leaving no gap.
    const uint32_t n = std::min(len, t->length - t->played);
    if (out) {
      std::memcpy(out, t->data + t->played, n);
      out += n;
    }
    t->played += n;
    len -= n;
    if (t->played >= t->length) {
      d->head = t->next;
      if (!d->head) d->tail = nullptr;
      t->next = nullptr;
      // This comes last because the caller may reuse or free the block as soon as it sees the
      // mark; t must not be touched afterwards.
      t->done.store(1, std::memory_order_release);
    }
  }
  if (len > 0 && out) std::memset(out, d->silence, len);
}

// Looping buffer: play from the cursor round and round; silence while stopped.
void PullLooping(AudioDevice* base, uint8_t* out, uint32_t len) {
  auto* d = static_cast<LoopingAudio*>(base);
  if (!d->playing) {
    if (out) std::memset(out, d->silence, len);
    return;
  }
  while (len > 0) {
    // Stops at the end of the buffer and wraps: size 1000, play 900 and len 300 give 100 bytes,
    // then 200 from the start.
    const uint32_t n = std::min(len, d->size - d->play);
    if (out) {
      std::memcpy(out, d->memory.data() + d->play, n);
      out += n;
    }
    d->play += n;
    if (d->play >= d->size) d->play = 0;
    len -= n;
  }
}

bool StartDevice(AudioDevice* d, const AudioFormat& format) {
  d->format = format;
  d->frame = format.bits / 8 * format.channels;
  d->silence = format.bits == 8 ? 0x80 : 0;
  if (format.rate == 0 || d->frame == 0 || (format.bits != 8 && format.bits != 16) ||
      format.channels < 1 || format.channels > 2)
    return false;
  {
    std::lock_guard<std::mutex> sim(g_sim_lock);
    if (g_simulate) {
      if (g_fail_opens) return false;
      d->simulated = true;
      d->sim_next = g_sim_devices;
      g_sim_devices = d;
      return true;
    }
  }
  // g_sim_lock must be free by now, since AudioSystemAttach takes it again. Each real device holds
  // one reference to the subsystem, given back in StopDevice or when the open fails.
  if (!AudioSystemAttach()) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = int(format.rate);
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = Uint8(format.channels);
  // About 20 ms per callback, a power of two.
  uint32_t samples = 256;
  while (samples * 50 < format.rate && samples < 4096) samples *= 2;
  // At 44100 Hz, 512 * 50 = 25600 is too small and 1024 * 50 = 51200 is enough, so the device gets
  // 1024 samples, about 23 ms.
  want.samples = Uint16(samples);
  want.callback = DeviceCallback;
  want.userdata = d;
  {
    QuietStandardError quiet;
    // The final 0 allows no format changes, so the callback is always asked for bytes in the
    // caller's format and frame and silence stay right.
    d->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (d->id == 0) {
    AudioSystemDetach();
    return false;
  }
  // SDL opens devices paused; the callback starts running from here on.
  SDL_PauseAudioDevice(d->id, 0);
  return true;
}

void StopDevice(AudioDevice* d) {
  if (d->simulated) {
    std::lock_guard<std::mutex> sim(g_sim_lock);
    // Walking the links rather than the devices lets the first entry be unlinked like any other.
    for (AudioDevice** p = &g_sim_devices; *p; p = &(*p)->sim_next) {
      if (*p == d) {
        *p = d->sim_next;
        break;
      }
    }
    return;
  }
  // The callback no longer runs once this returns, so the device may then be deleted. Do not hold
  // d->lock here, as a running callback may be waiting for it.
  SDL_CloseAudioDevice(d->id);
  AudioSystemDetach();
}

}  // namespace

bool AudioSystemAttach() {
  {
    std::lock_guard<std::mutex> sim(g_sim_lock);
    if (g_simulate) return !g_fail_opens;
  }
  QuietStandardError quiet;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void AudioSystemDetach() {
  {
    std::lock_guard<std::mutex> sim(g_sim_lock);
    if (g_simulate) return;
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- Transfer queue ----

QueuedAudio* QueuedAudioOpen(const AudioFormat& format) {
  auto* d = new QueuedAudio;
  // Must be set before StartDevice, because the callback can run before that returns.
  d->pull = PullQueued;
  if (!StartDevice(d, format)) {
    delete d;
    return nullptr;
  }
  return d;
}

// The block and its data stay the caller's but must remain in place until done is set, since the
// queue holds only pointers to them.
void QueuedAudioWrite(QueuedAudio* d, AudioTransfer* block) {
  std::lock_guard<std::mutex> hold(d->lock);
  block->next = nullptr;
  block->played = 0;
  // An empty block is done at once and never enters the queue, even while the device is paused.
  if (block->length == 0) {
    block->done.store(1, std::memory_order_release);
    return;
  }
  block->done.store(0, std::memory_order_release);
  if (d->tail)
    d->tail->next = block;
  else
    d->head = block;
  d->tail = block;
}

void QueuedAudioPause(QueuedAudio* d, bool pause) {
  std::lock_guard<std::mutex> hold(d->lock);
  d->paused = pause;
}

void QueuedAudioReset(QueuedAudio* d) {
  std::lock_guard<std::mutex> hold(d->lock);
  for (AudioTransfer* t = d->head; t;) {
    // Read before the mark is set, because the caller may reuse the block right after it.
    AudioTransfer* next = t->next;
    t->next = nullptr;
    t->done.store(1, std::memory_order_release);
    t = next;
  }
  d->head = d->tail = nullptr;
}

void QueuedAudioClose(QueuedAudio* d) {
  if (!d) return;
  // The device stops first, so nothing pulls from the queue any more; the reset then marks the
  // remaining blocks done for callers still polling them.
  StopDevice(d);
  QueuedAudioReset(d);
  delete d;
}

// ---- Looping buffer ----

LoopingAudio* LoopingAudioOpen(const AudioFormat& format, uint32_t bytes) {
  auto* d = new LoopingAudio;
  d->pull = PullLooping;
  // Worked out here because d->frame is not set until StartDevice, and the checks and the guard
  // need it earlier.
  const uint32_t frame = format.bits / 8 * format.channels;
  if (frame == 0 || bytes < frame || bytes % frame) {
    delete d;
    return nullptr;
  }
  d->size = bytes;
  d->memory.assign(bytes, format.bits == 8 ? 0x80 : 0);
  // The write cursor runs 10 ms ahead of the play cursor (what the device may already
  // have taken), at most a quarter of the buffer.
  d->guard = std::min(AudioSimulatedGuard(format), bytes / 4 / frame * frame);
  if (!StartDevice(d, format)) {
    delete d;
    return nullptr;
  }
  return d;
}

// The memory is never resized after opening, so the pointer holds until LoopingAudioClose.
uint8_t* LoopingAudioMemory(LoopingAudio* d) { return d->memory.data(); }

void LoopingAudioPlay(LoopingAudio* d) {
  std::lock_guard<std::mutex> hold(d->lock);
  d->playing = true;
}

void LoopingAudioStop(LoopingAudio* d) {
  std::lock_guard<std::mutex> hold(d->lock);
  d->playing = false;
}

bool LoopingAudioIsPlaying(LoopingAudio* d) {
  std::lock_guard<std::mutex> hold(d->lock);
  return d->playing;
}

void LoopingAudioPositions(LoopingAudio* d, uint32_t* play, uint32_t* write) {
  std::lock_guard<std::mutex> hold(d->lock);
  if (play) *play = d->play;
  // Wraps past the end: size 1000, play 900 and guard 200 give 100. While stopped, both cursors
  // are equal.
  if (write) *write = d->playing ? (d->play + d->guard) % d->size : d->play;
}

void LoopingAudioSetPosition(LoopingAudio* d, uint32_t play) {
  std::lock_guard<std::mutex> hold(d->lock);
  // Wraps into the buffer, then rounds down to a whole frame: with size 4000 and 4-byte frames,
  // 4006 becomes 6, then 4.
  d->play = (play % d->size) / d->frame * d->frame;
}

void LoopingAudioClose(LoopingAudio* d) {
  if (!d) return;
  StopDevice(d);
  delete d;
}

// ---- Simulation ----

void AudioSimulate(bool on, bool fail_opens) {
  std::lock_guard<std::mutex> sim(g_sim_lock);
  g_simulate = on;
  g_fail_opens = on && fail_opens;
}

void AudioSimulateAdvance(uint32_t ms) {
  std::lock_guard<std::mutex> sim(g_sim_lock);
  std::vector<uint8_t> sink;
  for (AudioDevice* d = g_sim_devices; d; d = d->sim_next) {
    std::lock_guard<std::mutex> hold(d->lock);
    d->sim_ms += ms;
    // Counting from the total time keeps rounding from adding up: at 44100 Hz, ten steps of 1 ms
    // play 441 frames, not ten times 44.
    const uint64_t target = d->sim_ms * d->format.rate / 1000;
    const uint64_t bytes = (target - d->sim_frames) * d->frame;
    d->sim_frames = target;
    sink.resize(size_t(bytes));
    if (bytes) d->pull(d, sink.data(), uint32_t(bytes));
  }
}

uint32_t AudioSimulatedGuard(const AudioFormat& format) {
  const uint32_t frame = format.bits / 8 * format.channels;
  // At 44100 Hz, 16-bit stereo this is 441 * 4 = 1764 bytes; rates below 100 Hz still get one
  // frame.
  return std::max<uint32_t>(1, format.rate / 100) * frame;
}

}  // namespace veld::platform
