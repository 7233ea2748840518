// Where each part of a loaded frame lies: one sound packet per track (a 32-bit length and
// that many bytes), then the video data to the end of the frame. Every accessor stays
// inside the frame and reports a damaged layout instead of reading past it.
#pragma once
#include <cstdint>

typedef struct VeldMovie VeldMovie;

typedef struct VeldSoundPacket {
  const uint8_t* Data;  // the packet's bytes (begins with its decoded byte count when non-empty)
  uint32_t Length;      // 0 for an empty packet
} VeldSoundPacket;

// The video data of a frame and its sections.
typedef struct VeldVideoSections {
  const uint8_t* Start;     // first byte after the sound packets
  const uint8_t* End;       // end of the frame
  const uint8_t* Alpha;     // alpha bitstream (after its length word); null without the alpha header flag
  const uint8_t* AlphaEnd;  // where the luma section begins
  const uint8_t* Luma;      // luma bitstream (after its length word in revision i)
  const uint8_t* LumaEnd;   // start of the chroma data in revision i; End in older revisions
  const uint8_t* Chroma;    // start of the chroma data in revision i; null in older revisions
                            // (the chroma data begins where the luma bitstream ends)
} VeldVideoSections;

extern "C" {

// Walks the sound packets: call with *cursor = frame start and track = 0, 1, ... in table
// order. Returns 1 and fills the packet (advancing *cursor), 0 when the frame is too short.
int32_t VeldFrameNextPacket(const uint8_t** cursor, const uint8_t* frame_end, VeldSoundPacket* packet);

// The packet of file track `track` (0-based, below track_count). 0 when damaged.
int32_t VeldFrameSoundPacket(const uint8_t* frame, uint32_t frame_bytes, uint32_t track_count, uint32_t track,
                             VeldSoundPacket* packet);

// The video data after the track_count packets, split as the header flags and revision say
// (old_codes non-zero for revisions without the luma length word). 0 when damaged.
int32_t VeldFrameVideo(const uint8_t* frame, uint32_t frame_bytes, uint32_t track_count, uint32_t header_flags,
                       int32_t old_codes, VeldVideoSections* video);

// The same for the movie's current frame.
int32_t VeldMovieSoundPacket(const VeldMovie* movie, uint32_t track, VeldSoundPacket* packet);
int32_t VeldMovieVideo(const VeldMovie* movie, VeldVideoSections* video);

}
