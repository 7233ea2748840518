// The record of one playing sound track: the operations of the installed sound system
// first, then the track's sound ring and the state the feeding code shares with it.
#pragma once
#include <cstdint>

#include "veld/audio/audio_decoder.h"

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
  int32_t Fill;            // decoded bytes in the ring; changed with atomic additions
  int32_t EightBit;        // output is 8-bit (the ring always holds 16-bit samples)
  int32_t LastSyncFrame;   // after this frame every remaining byte is sent
  uint32_t PrebufferBytes; // three quarters of a second of decoded sound
  uint32_t MinTransfer;    // ring bytes that fill one device transfer
  int32_t Underrun;        // set by the driver, cleared by the frame cycle
  int32_t On;              // the device output is open
  uint32_t SampleRate, Bits, Channels;
  void* Driver;            // the sound system's own state
};
