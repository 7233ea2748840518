// The record of one playing sound track, as the movie library defines it.
#pragma once
#if __has_include("veld/format/sound_track.h")
#include "veld/format/sound_track.h"
#else
// Stand-in with the same layout until the movie library provides the record.
#include <cstdint>

typedef struct VeldAudioDecoder VeldAudioDecoder;
typedef struct VeldMovie VeldMovie;
typedef struct VeldSoundTrack VeldSoundTrack;

struct VeldSoundTrack {
  int32_t (*CanAccept)(VeldSoundTrack* track);
  int32_t (*NextRegion)(VeldSoundTrack* track, uint8_t** region, uint32_t* bytes);
  int32_t (*Submit)(VeldSoundTrack* track, uint32_t bytes);
  int32_t (*Hold)(VeldSoundTrack* track, int32_t pause);
  int32_t (*SwitchOutput)(VeldSoundTrack* track, int32_t on);
  void (*Shutdown)(VeldSoundTrack* track);
  uint32_t RingSize;
  uint8_t* RingStart;
  uint8_t* RingEnd;
  uint8_t* WritePos;
  uint8_t* ReadPos;
  VeldAudioDecoder* Decoder;
  uint32_t Fill;
  int32_t EightBit;
  int32_t LastSyncFrame;
  uint32_t PrebufferAmount;
  uint32_t MinTransfer;
  int32_t Underrun;
  int32_t On;
  uint32_t SampleRate, Bits, Channels;
  void* DriverData;
  uint64_t DriverState[32];
};

typedef int32_t (*VeldTrackOpenFn)(VeldSoundTrack* track, uint32_t sampleRate, uint32_t bits, uint32_t channels,
                                   uint32_t flags, VeldMovie* movie);
#endif
