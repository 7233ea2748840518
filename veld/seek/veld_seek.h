// Stepping through a movie outside real-time playback: finding keyframes, jumping to a
// frame with everything before it decoded, and pulling a sound track's packets out as
// plain samples.
#pragma once
#include <cstdint>

#include "veld/format/veld_movie.h"

typedef struct VeldAudioDecoder VeldAudioDecoder;

// VeldFindKeyframe modes (bits 0 to 6), optionally with VELD_KEY_NOT_SELF.
enum : uint32_t {
  VELD_KEY_PREVIOUS = 0,
  VELD_KEY_NEXT = 1,
  VELD_KEY_NEAREST = 2,
  VELD_KEY_NOT_SELF = 0x80u,  // do not accept the starting frame itself
};

// VeldSeekFrame flags.
enum : uint32_t {
  VELD_SEEK_FROM_TARGET = 1,  // start decoding at the target itself, not at its keyframe
  VELD_SEEK_NO_SOUND = 2,     // no second of sound decoded ahead of the target
  // Both together: only load the target's data.
};

// One sound track being extracted. Allocated by VeldSoundTrackOpen, freed by
// VeldSoundTrackClose (before the movie is closed).
typedef struct VeldSoundTrackReader {
  uint32_t SampleRate;          // Hz
  uint32_t Bits;                // 8 or 16: the format VeldSoundTrackDecode delivers
  uint32_t Channels;            // 1 or 2
  uint32_t LargestPacketOutput; // most bytes one frame's packet can yield in that format
  VeldMovie* Movie;
  VeldAudioDecoder* Decoder;
  uint32_t TrackIndex;          // index in the movie's track tables
} VeldSoundTrackReader;

extern "C" {

// The keyframe before, after or nearest to frame n (1-based) as mode asks; 0 when there is
// none, for a null movie, or when n is not a frame of the movie. The backward search always
// ends at frame 1; at equal distance the nearest search prefers the earlier frame.
int32_t VeldFindKeyframe(VeldMovie* movie, int32_t frame, uint32_t mode);

// Makes frame n current with its data loaded and everything before it decoded, so that the
// next VeldDecodeFrame gives the correct picture. n is clamped to 1 .. FrameCount. With sound
// tracks playing, about a second of frames before the target is decoded for its sound (video
// off until the keyframe). A null movie is ignored.
void VeldSeekFrame(VeldMovie* movie, int32_t frame, uint32_t flags);

// Opens track `track` (index in the track tables) for extraction; null when the movie is
// null, the index is out of range, the track's coding cannot be decoded or memory runs out.
VeldSoundTrackReader* VeldSoundTrackOpen(VeldMovie* movie, uint32_t track);

// Decodes the current frame's packet of the reader's track into dst, which holds at least
// LargestPacketOutput bytes. 16-bit readers write signed little-endian samples, 8-bit
// readers unsigned bytes (silence 128). Returns the bytes written (0 for an empty packet).
uint32_t VeldSoundTrackDecode(VeldSoundTrackReader* reader, void* dst);

// Frees the reader and its decoder; null is ignored.
void VeldSoundTrackClose(VeldSoundTrackReader* reader);

}

namespace veld::seek {

// Makes an 8-bit track's reader deliver the decoder's 16-bit samples (LargestPacketOutput
// grows to match), for callers that want the full precision of the coded sound.
void SoundTrackDeliver16(VeldSoundTrackReader* reader);

}  // namespace veld::seek
