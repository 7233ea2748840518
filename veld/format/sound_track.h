// The record of one playing sound track. Its first words are the operations of the
// installed sound system, so the library core feeds sound without knowing the device.
#pragma once
#include <cstdint>

typedef struct VeldAudioDecoder VeldAudioDecoder;
typedef struct VeldMovie VeldMovie;
typedef struct VeldSoundTrack VeldSoundTrack;

struct VeldSoundTrack {
  int32_t (*CanAccept)(VeldSoundTrack* track);                                  // 1 when the device takes more now
  int32_t (*NextRegion)(VeldSoundTrack* track, uint8_t** region, uint32_t* bytes);  // where and how many output bytes
  int32_t (*Submit)(VeldSoundTrack* track, uint32_t bytes);                     // so many output bytes written
  int32_t (*Hold)(VeldSoundTrack* track, int32_t pause);                        // returns the paused state
  int32_t (*SwitchOutput)(VeldSoundTrack* track, int32_t on);                   // returns the on state
  void (*Shutdown)(VeldSoundTrack* track);                                      // releases everything

  // The track's ring of decoded 16-bit sound (allocated by the open).
  uint32_t RingSize;
  uint8_t* RingStart;
  uint8_t* RingEnd;
  uint8_t* WritePos;
  uint8_t* ReadPos;
  VeldAudioDecoder* Decoder;
  uint32_t Fill;             // decoded bytes in the ring; changed with atomic additions
  int32_t EightBit;          // the output is 8-bit (the ring always holds 16-bit samples)
  int32_t LastSyncFrame;     // frame count minus three quarters of a second of frames
  uint32_t PrebufferAmount;  // three quarters of a second of decoded sound, multiple of 4
  uint32_t MinTransfer;      // ring bytes that fill one device transfer (set by the driver)
  int32_t Underrun;          // set by the driver, cleared by the frame advance
  int32_t On;                // the device output is open
  uint32_t SampleRate, Bits, Channels;  // output format

  // State private to the installed driver.
  void* DriverData;
  uint64_t DriverState[32];
};

// A sound system's track open: fills the record's operations and format and returns
// non-zero on success. Called by the open with the output rate, 8 or 16 bits, 1 or 2
// channels, the effective open flags and the movie.
typedef int32_t (*VeldTrackOpenFn)(VeldSoundTrack* track, uint32_t sample_rate, uint32_t bits, uint32_t channels,
                                   uint32_t flags, VeldMovie* movie);
// Moves decoded sound of every playing track of the movie to its device.
typedef void (*VeldSoundFeedFn)(VeldMovie* movie);

extern "C" {

// The library-wide sound system hooks used by the open, the frame loading and the sound
// service thread. With no track open function installed movies open without sound.
void VeldSetTrackOpen(VeldTrackOpenFn open);
VeldTrackOpenFn VeldGetTrackOpen(void);
void VeldSetSoundFeeder(VeldSoundFeedFn feed);
// Feeds the movie's tracks through the installed feeder when tracks are playing.
void VeldFeedSound(VeldMovie* movie);
// Number of sound tracks opened so far in this process.
uint32_t VeldSoundTracksOpened(void);

}
