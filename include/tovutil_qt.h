/* libtovutil: the QuickTime movie readers. Pictures come as 32-bit blue-green-red-alpha
 * frames addressed by number, sound as PCM from a millisecond position. Both read
 * QuickTime and MP4 files with the library's own reader; the formats decoded are listed in
 * the README. */
#ifndef TOVUTIL_QT_H
#define TOVUTIL_QT_H

#include "tovutil.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open movie's pictures. Callers read these fields and never write them. */
typedef struct QTFile {
  int32_t width, height;
  int32_t pitch;            /* bytes per row of the pixel buffer */
  int32_t bits;             /* 32: blue, green, red, alpha bytes */
  int32_t frame_count;
  int32_t rate_num, rate_den; /* frames per second = rate_num / rate_den */
  uint32_t last_frame_size; /* bytes of the sample behind the latest frame */
  int32_t has_sound;
  int32_t source_32bit;     /* the video's sample description has depth 32 */
  uint8_t* pixels;          /* height rows of pitch bytes, top row first */
  void* state;              /* the library's own */
} QTFile;

/* An open movie's sound. Callers read these fields and never write them. */
typedef struct QTSFile {
  int32_t sample_rate;
  int32_t bits;             /* 8 (unsigned) or 16 (signed, little-endian) */
  int32_t channels;         /* 1 or 2 */
  uint64_t total_bytes;
  int32_t video_rate_num, video_rate_den; /* the movie's frame rate; 0/1 without video */
  int32_t bytes_per_frame;  /* of one sample frame */
  void* state;
} QTSFile;

/* Opens the first video track. The rate is used only when the movie gives no frame times
 * (0: 15 frames a second). Null on failure; formats that cannot be read are named through
 * the callback with kind 4. */
QTFile* QTFileOpen(const char* name, int32_t rate_num, int32_t rate_den, TOVMessageCallback message);
/* The next QTFileGet shows frame `frame` (from 0). Returns the record. */
QTFile* QTFileGoto(QTFile* file, int32_t frame);
/* Puts the next frame into the pixel buffer (the previous picture stays when the frame's
 * data is damaged) and moves on. Returns 0. */
int32_t QTFileGet(QTFile* file);
void QTFileClose(QTFile* file);

/* Opens sound track `track` (1 the first; 0 also the first). Null on failure. */
QTSFile* QTSFileOpen(const char* name, int32_t track, TOVMessageCallback message);
/* Copies up to `bytes` bytes of sound; when nothing could be read, 16 bytes of silence
 * (fewer when `bytes` is smaller). Returns the bytes written. */
int32_t QTSFileGet(QTSFile* file, void* buffer, int32_t bytes);
/* The next QTSFileGet starts at this time. */
void QTSFileGoto(QTSFile* file, int32_t milliseconds);
void QTSFileClose(QTSFile* file);
/* Releases what the readers keep for the process (nothing is needed between calls). */
void TOVQTShutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVUTIL_QT_H */
