// The two sound systems of the player, each behind the track operations of VeldSoundTrack.
//
//  - The queued system plays through 16 transfer buffers of 1/16 s each, starts once half a
//    second is queued and finds finished buffers by polling their done marks.
//  - The looping system plays a 0.6 s looping buffer, writes in 50 ms chunks behind the
//    play cursor, and treats a buffer found 90 % empty (or not serviced for 540 ms) as run
//    dry, writing silence and going on after the device's write cursor.
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"
#include "veld/sound/sound_output.h"

extern "C" {

// Providers for VeldInstallSoundOutput. The queued system needs no parameter. The looping
// system takes a non-null parameter to mean that the caller keeps the audio subsystem
// running itself; it returns null when no audio output can be used.
VeldTrackOpenFn VeldQueuedSoundProvider(void* parameter);
VeldTrackOpenFn VeldLoopingSoundProvider(void* parameter);

}

namespace veld::sound {

// The operations a sound system puts at the front of each of its track records.
struct TrackOps {
  int32_t (*can_accept)(VeldSoundTrack*);
  int32_t (*next_region)(VeldSoundTrack*, uint8_t**, uint32_t*);
  int32_t (*submit)(VeldSoundTrack*, uint32_t);
  int32_t (*hold)(VeldSoundTrack*, int32_t);
  int32_t (*switch_output)(VeldSoundTrack*, int32_t);
  void (*shutdown)(VeldSoundTrack*);
};

inline void InstallTrackOps(VeldSoundTrack* track, const TrackOps& ops) {
  track->CanAccept = ops.can_accept;
  track->NextRegion = ops.next_region;
  track->Submit = ops.submit;
  track->Hold = ops.hold;
  track->SwitchOutput = ops.switch_output;
  track->Shutdown = ops.shutdown;
}

// Whether a track can play this output format: a rate, 8 or 16 bits, 1 or 2 channels.
constexpr bool PlayableFormat(uint32_t rate, uint32_t bits, uint32_t channels) {
  return rate != 0 && (bits == 8 || bits == 16) && channels >= 1 && channels <= 2;
}

// Bytes a second of output in that format.
constexpr uint32_t OutputBytesPerSecond(uint32_t rate, uint32_t bits, uint32_t channels) {
  return rate * bits / 8 * channels;
}

// Ring bytes that fill `device_bytes` of output: the ring holds 16-bit samples, so 8-bit
// output takes twice its size from it.
constexpr uint32_t RingBytesFor(uint32_t device_bytes, uint32_t bits) {
  return bits == 8 ? device_bytes * 2 : device_bytes;
}

// How long a movie's sound lasts: its frames at the rate in effect.
struct SoundLength {
  uint32_t frame_count, rate_num, rate_den;
};

// Bytes of output sound for the whole length at `bytes_per_second` (one second's worth when
// the rate numerator is 0).
uint32_t WholeSoundBytes(const SoundLength& length, uint32_t bytes_per_second);

// The length of a movie's sound (none for a null movie), and its bytes in an output format:
// what a driver's track open, which is handed the movie, starts from.
inline SoundLength SoundLengthOf(const VeldMovie* movie) {
  return movie ? SoundLength{movie->FrameCount, movie->RateNum, movie->RateDen} : SoundLength{};
}
inline uint32_t WholeMovieSoundBytes(const VeldMovie* movie, uint32_t rate, uint32_t bits, uint32_t channels) {
  return WholeSoundBytes(SoundLengthOf(movie), OutputBytesPerSecond(rate, bits, channels));
}

// The track opens with the movie's whole sound length given directly (used by the
// providers' track-open functions and by tests).
int32_t QueuedTrackOpen(VeldSoundTrack* track, uint32_t rate, uint32_t bits, uint32_t channels,
                        uint32_t total_bytes);
int32_t LoopingTrackOpen(VeldSoundTrack* track, uint32_t rate, uint32_t bits, uint32_t channels,
                         uint32_t total_bytes);

// Read-only views of the driver state for tests and diagnostics.
struct QueuedTrackInfo {
  int32_t playing, paused, offered, last_written;
  uint32_t queued, start_threshold, total_bytes, transfer;
  uint32_t done_count;  // buffers whose done mark is set
};
QueuedTrackInfo QueuedTrackState(const VeldSoundTrack* track);

struct LoopingTrackInfo {
  uint32_t buffer_size, chunk, mark90, service_limit;
  int32_t playing, stopped;
  uint32_t write_pos, to_write, initial;
};
LoopingTrackInfo LoopingTrackState(const VeldSoundTrack* track);
int32_t LoopingOpenTracks();

}  // namespace veld::sound
