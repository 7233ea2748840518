// PCM sound devices fed from memory the caller owns, over SDL audio.
//
// Two kinds of device, matching the two ways the movie library's sound systems drive a
// device:
//  - a transfer queue: the caller hands over blocks; the device plays them in order and
//    sets each block's done mark when it has played all of it (the caller polls the marks);
//  - a looping buffer: one block of memory that the device plays round and round, with a
//    play cursor (next byte the device takes) and a write cursor (first byte that is still
//    safe to write) the caller reads to know where it may write.
// No device ever calls back into the caller.
//
// Tests switch on simulated devices: they never touch SDL and play only when the test
// advances their clock, so cursors and done marks move deterministically.
#pragma once
#include <atomic>
#include <cstdint>

namespace veld::platform {

struct AudioFormat {
  uint32_t rate;      // samples per second
  uint32_t bits;      // 8 (unsigned) or 16 (signed, native order)
  uint32_t channels;  // 1 or 2
};

// ---- The audio subsystem (reference counted) ----

// Starts the audio subsystem for one more user; false when no audio output can be used.
bool AudioSystemAttach();
void AudioSystemDetach();

// ---- Transfer queue ----

struct AudioTransfer {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  std::atomic<uint32_t> done{1};  // 1 once the device has played the block (or dropped it)
  // Owned by the device while queued.
  AudioTransfer* next = nullptr;
  uint32_t played = 0;
};

struct QueuedAudio;

// Opens an output device (null on failure). Nothing plays until blocks are written.
QueuedAudio* QueuedAudioOpen(const AudioFormat& format);
// Clears the block's done mark and queues it after the blocks already queued.
void QueuedAudioWrite(QueuedAudio* device, AudioTransfer* block);
// While paused the device keeps its queue and plays silence.
void QueuedAudioPause(QueuedAudio* device, bool pause);
// Drops every queued block, marking each done.
void QueuedAudioReset(QueuedAudio* device);
void QueuedAudioClose(QueuedAudio* device);

// ---- Looping buffer ----

struct LoopingAudio;

// Opens an output device with a looping buffer of `bytes` bytes (a multiple of the sample
// frame size), filled with silence, stopped, play cursor at 0. Null on failure.
LoopingAudio* LoopingAudioOpen(const AudioFormat& format, uint32_t bytes);
uint8_t* LoopingAudioMemory(LoopingAudio* device);
void LoopingAudioPlay(LoopingAudio* device);  // plays round and round from the play cursor
void LoopingAudioStop(LoopingAudio* device);
bool LoopingAudioIsPlaying(LoopingAudio* device);
void LoopingAudioPositions(LoopingAudio* device, uint32_t* play, uint32_t* write);
void LoopingAudioSetPosition(LoopingAudio* device, uint32_t play);
void LoopingAudioClose(LoopingAudio* device);

// ---- Simulated devices for tests ----

// With simulation on, devices opened afterwards are simulated; `fail_opens` makes every
// open (and AudioSystemAttach) fail, as when the machine has no sound output.
void AudioSimulate(bool on, bool fail_opens = false);
// Every simulated device plays `ms` milliseconds of sound.
void AudioSimulateAdvance(uint32_t ms);
// Bytes a simulated device keeps between its play and write cursors.
uint32_t AudioSimulatedGuard(const AudioFormat& format);

}  // namespace veld::platform
