/* Tumbler movies in libtovutil: the decode records that tools and tests compare. The
   decoder itself is internal to the library. */
#ifndef TOVUTIL_TUMBLER_H
#define TOVUTIL_TUMBLER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes `steps` frames of the movie (steps <= 0: its frame count) the way callers do,
   into a zeroed destination of width x output height bytes: for each step, after the
   first, the movie advances; the frame is decoded; each track whose descriptor is not 0
   appends the sound it decodes to PREFIX_tT.snd (T the track number, 0-6); then the
   palette in force (256 x red, green, blue) and the destination, row by row, are
   appended to PREFIX.frames. The files are started afresh. Returns the steps recorded,
   or -1 when the movie cannot be opened or a file cannot be written. */
int32_t TumblerDumpRecords(const char* movie, const char* prefix, int32_t steps);

#ifdef __cplusplus
}
#endif

#endif
