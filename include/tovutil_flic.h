/* Flic animations: the reader (TOVFlic*) and the writer (TOVOFlic*), exported by
   libtovutil with C linkage. Frames are 8-bit palettised; palettes are 256 entries of
   red, green, blue bytes (0-255). */
#ifndef TOVUTIL_FLIC_H
#define TOVUTIL_FLIC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct TOVFile;

/* An open Flic for reading. Callers read the fields; TOVFlicClose frees it. */
typedef struct TOVFlic {
  int32_t file_size;           /* the header's size field */
  int32_t pitch;               /* width rounded up to a multiple of 4: the frame buffer's row length */
  int32_t padded_height;       /* height rounded up to a multiple of 4 */
  int32_t frame_count;         /* the header's frame count */
  int32_t frame_duration_code; /* minus the frame duration in 1/100,000 second */
  int32_t width, height;       /* the picture size */
  struct TOVFile* file;
  int32_t current_frame;       /* frames decoded since the start (0 = before the first) */
  int32_t frame_data_size;     /* size of the last frame's data after its 16-byte header */
  int32_t first_frame_offset;  /* file position of the first frame */
  uint8_t palette[768];
} TOVFlic;

/* A name without extension is tried with ".flc", then ".fli". Null when the file cannot
   be opened or is not a Flic this reader supports. */
TOVFlic* TOVFlicOpen(const char* name);
/* Decodes the next frame into frame (pitch x padded_height bytes), starting over after
   the last one. 0 without a file, 2 when the frame changed the palette, else 1. */
int32_t TOVFlicGetNext(TOVFlic* flic, uint8_t* frame);
/* Decodes up to frame number n (1 = the first frame; 0 rewinds without decoding).
   0 without a file, 2 when any decoded frame changed the palette, else 1. */
int32_t TOVFlicGoto(TOVFlic* flic, int32_t n, uint8_t* frame);
uint8_t* TOVFlicGetPalette(TOVFlic* flic);
/* Copies the name of the file opened into dest (260 bytes) when dest is given; returns a
   pointer to the name, or null without a file. */
char* TOVFlicGetName(TOVFlic* flic, char* dest);
void TOVFlicClose(TOVFlic* flic);

/* Writes every frame of a Flic once from the first, as TOVFlicGetNext delivers them: the
   768-byte palette, then pitch x padded_height bytes. Returns the number of frames
   written, or -1 when the Flic cannot be read or the output cannot be written. */
int32_t FlicDumpRaw(const char* flic_name, const char* out_name);

/* A Flic being written. TOVOFlicClose frees it. */
typedef struct TOVOFlic {
  struct TOVFile* file;
  int32_t width, height;
  int32_t error;                 /* 1 once a write failed */
  int32_t frames_written;        /* frames put, the closing ring frame included */
  uint8_t* previous_frame;       /* width x height */
  uint8_t* first_frame;          /* copy of frame 0 */
  uint8_t* work_buffer;          /* width x height: the encoded pixel chunk */
  uint32_t second_frame_offset;  /* where frame 1 starts */
  uint8_t palette[768];          /* the palette in force */
  uint8_t first_palette[768];    /* the palette of frame 0 */
} TOVOFlic;

/* width must be even. speed >= 0: milliseconds per frame; speed < 0: minus the frame
   duration in 1/100,000 second. A name without extension gets ".flc". */
TOVOFlic* TOVOFlicCreate(const char* name, int32_t width, int32_t height, int32_t speed);
/* pixels: width x height bytes, top row first; palette (768 bytes) may be null to keep
   the one in force. 1 on success, 0 when a write failed or there is no file. */
int32_t TOVOFlicPutNext(TOVOFlic* flic, const uint8_t* pixels, const uint8_t* palette);
/* Appends the ring frame (back to the first picture), completes the header and frees
   the handle; returns the file's size in bytes. */
uint32_t TOVOFlicClose(TOVOFlic* flic);

#ifdef __cplusplus
}
#endif

#endif
