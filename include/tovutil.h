/* libtovutil: the conversion library's public interface, usable from C and C++.
 *
 * Link with `pkg-config --cflags --libs tovutil`. Every record an open or create function
 * returns is freed only by the matching close function. Failures give a null handle or 0;
 * readers report their reasons through the caller's message callback.
 */
#ifndef TOVUTIL_H
#define TOVUTIL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Messages ---------------------------------------------------------------------- */

/* Kinds of messages sent to a TOVMessageCallback. */
enum {
  TOV_MSG_STATUS = 0,   /* a status line; a non-zero answer cancels where that is offered */
  TOV_MSG_FIRST = 1,    /* the first status line of a series */
  TOV_MSG_ERROR = 2,    /* an error */
  TOV_MSG_DECLINED = 3, /* no text: the user declined to overwrite */
  TOV_MSG_WARNING = 4   /* a warning the user may answer by cancelling (non-zero answer) */
};

/* The caller's message function: text and kind; the answer matters for kinds 0 and 4. */
typedef int32_t (*TOVMessageCallback)(const char* text, int32_t kind);

/* ---- Strings, switches, numbers, paths, memory -------------------------------------- */

char* Trim(char* text);
void TrimAscii(char* text);
void TrimL(char* text);
void GetAndRemoveFirst(char* dest, char* list);
void GetAndRemoveFirstQuoted(char* dest, char* list);
void RemoveQuotes(char* text);
char* findchar(const char* text, int c);

int GetSwitch(char* line, int letter);
int32_t GetSwitchNum(char* line, int letter, int32_t fallback);
int GetSwitchStr(char* line, int letter, char* dest, const char* fallback);
void GetSwitchFractional(char* line, int letter, int32_t* numerator, int32_t* denominator,
                         int32_t fallback_numerator, int32_t fallback_denominator);
void RemoveMinusSwitches(char* line);

const char* atofr(const char* text, int32_t* numerator, int32_t* denominator);
void GCDNums(int32_t* numerator, int32_t* denominator);
int32_t MakeFrameRate(int32_t code);
char* U32toa(char* dest, uint32_t value);
uint32_t atoU32(const char* text);
char* CommaNum(char* dest, uint32_t low, uint32_t high);
char* GetElapsedTime(char* dest, uint32_t milliseconds);

void AddBackslash(char* text);
char* HasExtension(const char* name);
void ExpandFileName(char* name);
int IsDirectory(char* path, int stay);
void GetFilePieces(char* path, int keep_drive, int keep_directory, int keep_name, int keep_extension);
int GetDrive(char* name);
char* GetTempName(char* dest, const char* directory, const char* prefix, uint32_t number);
uint64_t tovfilesize(const char* name);

void* utilmalloc(size_t size);
void utilfree(void* block);

int overwrite(const char* name, int use_message_box);
int CheckForDup(const char* input, const char* output);
intptr_t CopyData(void* window, uintptr_t sender, uintptr_t tag, uint32_t size, const void* data);

/* ---- Buffered bit-level files -------------------------------------------------------- */

typedef struct TOVFile TOVFile;

enum { TOVFILE_OPEN_READ = 250, TOVFILE_OPEN_READWRITE = 251 };

TOVFile* TOVFileOpen(int32_t buffer_size, const char* name, int32_t mode);
TOVFile* TOVFileCreate(int32_t buffer_size, const char* name);
TOVFile* TOVFileCreateWithRead(int32_t buffer_size, const char* name);
void TOVFileClose(TOVFile* f);
void TOVFileFlush(TOVFile* f, int commit);
uint32_t TOVFileGetNB(TOVFile* f, void* dest, uint32_t count);
uint32_t TOVFileGet(TOVFile* f, void* dest, uint32_t count);
uint32_t TOVFileGet8(TOVFile* f);
uint32_t TOVFileGet16(TOVFile* f);
uint32_t TOVFileGet32(TOVFile* f);
uint32_t TOVFileGetBits(TOVFile* f, uint32_t bits);
uint32_t TOVFilePutNB(TOVFile* f, const void* src, uint32_t count);
uint32_t TOVFilePut(TOVFile* f, const void* src, uint32_t count);
void TOVFilePut8(TOVFile* f, uint32_t value);
void TOVFilePut16(TOVFile* f, uint32_t value);
void TOVFilePut32(TOVFile* f, uint32_t value);
void TOVFilePutBits(TOVFile* f, uint32_t value, uint32_t bits);
void TOVFileByteAlign(TOVFile* f);
void TOVFileAlign(TOVFile* f, uint32_t boundary);
uint32_t TOVFileBitPos(TOVFile* f);
uint64_t TOVFileGetPos(TOVFile* f);
uint64_t TOVFileSetPos(TOVFile* f, uint32_t low, uint32_t high);
uint64_t TOVFileSize(TOVFile* f);
int TOVFileAtEnd(TOVFile* f);
int TOVFileIsInBuffer(TOVFile* f, uint64_t position);
char* TOVFileGetLine(TOVFile* f, char* dest, uint32_t capacity);
char* TOVFileGetName(TOVFile* f, char* dest);
uint32_t TOVFileGetTime(TOVFile* f);
void TOVFileSetTime(TOVFile* f, uint32_t time);
int TOVFileErase(const char* name);
int TOVFileRename(const char* new_name, const char* existing_name);
void LogString(const char* name, const char* text);

/* ---- Clock and processor features ---------------------------------------------------- */

uint32_t TOVTimerRead(void);
uint32_t VeldControlPlatformFeatures(uint32_t enable, uint32_t disable);

/* ---- Graphics input ------------------------------------------------------------------ */

/* Open flags (second argument of GFileOpen). */
#define GFILE_PIXEL_FORMAT_MASK 0x0007u /* 0: 32-bit pixels; n: 8-bit, reduction method n-1 */
#define GFILE_KEEP_ALPHA 0x0100u
#define GFILE_HALVE_HEIGHT 0x0200u
#define GFILE_HALVE_WIDTH 0x0400u
#define GFILE_FIRST_FIELD 0x0800u
#define GFILE_SECOND_FIELD 0x1000u
#define GFILE_BLEND_FIELDS 0x2000u
#define GFILE_FILTER_TRIANGLE 0x4000u
#define GFILE_FILTER_BOX 0x8000u

/* Input kinds (the record's kind field); codes below 32 are still images. */
enum {
  GFILE_KIND_BMP = 3,
  GFILE_KIND_GIF = 4,
  GFILE_KIND_TIFF = 5,
  GFILE_KIND_JPEG = 6,
  GFILE_KIND_TGA = 7,
  GFILE_KIND_PNG = 8,
  GFILE_KIND_PCX = 9,
  GFILE_KIND_AVI = 32,
  GFILE_KIND_QUICKTIME = 33,
  GFILE_KIND_DIRECTSHOW = 34,
  GFILE_KIND_FLIC = 128,
  GFILE_KIND_TUMBLER = 129,
  GFILE_KIND_RAW = 130,
  GFILE_KIND_VELD = 131,
  GFILE_KIND_RLA = 132,
  GFILE_KIND_LIST = 256,
  GFILE_KIND_SOUND_ONLY = 512
};

/* An open graphics source. Callers read these fields and never write them. */
typedef struct GFile {
  char name[128];             /* the file being read; for a list, the list's name */
  char kind_name[32];         /* the kind's display name */
  int32_t true_colour;        /* 1: frames come as 32-bit pixels; 0: 8-bit palettised */
  int32_t keep_alpha;         /* open flag 0x100 */
  int32_t kind;               /* GFILE_KIND_* */
  int32_t window_width, window_height; /* size of the frames delivered */
  int32_t source_width, source_height;
  int32_t has_sound;
  int32_t has_alpha;
  uint32_t flags;             /* the open flags as normalised */
  int32_t frame_time_code;    /* -(100000 * output rate denominator / numerator) */
  int32_t output_rate_num, output_rate_den;
  int32_t input_rate_num, input_rate_den;
  int32_t source_rate_num, source_rate_den;
  int32_t frame_count;        /* source frames in the selected range */
  int32_t output_frame_count; /* frames delivered after rate conversion (at least 1) */
  int32_t scaled_width, scaled_height;
  int32_t requested_width, requested_height; /* the size codes passed to the open */
  int32_t colour_depth;       /* 8, 16, 24 or 32; 32 whenever frames are scaled */
  int32_t source_colour_depth;
  int32_t window_pitch;       /* window width rounded up to a multiple of 4 */
  uint64_t file_size;         /* for a list, the sum of its members */
  int32_t total_frames;       /* frames in the source before the range */
  int32_t window_x, window_y; /* the window inside the scaled frame, after clipping */
  int32_t visible_width, visible_height;
  int32_t overhang_right, overhang_bottom;
  int32_t offset_left, offset_top;
  TOVMessageCallback message;
  int32_t first_frame;        /* first source frame of the range, from 0 */
  void* state;                /* the library's own: options and the open reader */
  /* Filled by GFileGet. */
  uint8_t* frame_buffer;      /* window height rows of frame_pitch bytes, zeroed when allocated */
  int32_t frame_pitch;        /* 4 x window pitch (32-bit output) or window pitch (8-bit) */
  uint8_t palette[256][3];    /* red, green, blue of an 8-bit frame */
  int32_t palette_changed;
  uint32_t frame_data_size;   /* bytes of source data behind the frame */
  uint8_t source_palette[256][3]; /* of the source's current 8-bit frame */
  int32_t frames_read, frames_delivered; /* since the open or reset */
  int32_t last_frame;         /* 1 once the last output frame has been delivered */
  int32_t palette_countdown;
} GFile;

/* Opens a still image, numbered image sequence ("name??.ext*first-last"), list file
 * (".lst"), AVI, RLA, raw frame file, Flic or Veld movie, and works out the frame geometry and
 * rates. Size codes: positive a size, 0 the source size, -1 keep the aspect ratio, -2..-1000
 * an integer factor, below -1000 thousandths offset by 1000 (-1500 halves). 0 rates mean the
 * source's own; 0 frames mean the first and the last. Null on failure, after a message
 * through the callback. */
GFile* GFileOpen(const char* name, uint32_t flags, int32_t input_rate_num, int32_t input_rate_den,
                 int32_t output_rate_num, int32_t output_rate_den, int32_t width_code,
                 int32_t height_code, int32_t window_x, int32_t window_y, int32_t window_width,
                 int32_t window_height, int32_t first_frame, int32_t last_frame,
                 int32_t palette_interval, int32_t palette_first, int32_t palette_size,
                 int32_t palette_kept, int32_t palette_mode, int32_t filter_mode,
                 const char* palette_file, const char* status_text, TOVMessageCallback message);
/* Closes the source's reader and frees the record; null is ignored. */
void GFileClose(GFile* file);
/* Delivers the next frame at the output rate, scaled, windowed and filtered. Softening is
 * two 16-bit amounts in 1/256 percent (low horizontal, high vertical); levels up to 128;
 * brightness in percent (100 none); gamma an exponent (1 none); black threshold 0 none.
 * 1 when a frame was delivered; 0 when the status callback cancelled (or the palette file
 * of 8-bit output could not be opened). Frames are 32-bit little-endian 0x00RRGGBB words
 * (the top byte carries alpha with GFILE_KEEP_ALPHA), or with 8-bit output indices into
 * `palette`. */
int32_t GFileGet(GFile* file, int32_t median, uint32_t softening, int32_t levels, int32_t brightness,
                 float gamma, int32_t black_threshold);
/* Back to the first frame of the range. */
void GFileReset(GFile* file);
/* Computes a palette over the coming frames of an analysis input opened for 8-bit output:
 * fills the input's palette range (first palette index, palette size) of `palette`, keeping
 * the reserved display colours unless the palette mode is 2. `previous` (or null) is the
 * frame delivered last, window_width x window_height at frame_pitch bytes a row, its entry
 * usage weighting the order of the new entries. Returns the number of frames analysed,
 * 65536 when the input reached its end, 0 when cancelled through its callback. */
int32_t GFileBestPalette(GFile* analysis, uint8_t palette[256][3], const uint8_t* previous, int32_t window_width,
                         int32_t window_height, int32_t frame_pitch, int32_t offset_left, int32_t offset_top,
                         int32_t overhang_right, int32_t overhang_bottom, int32_t median, uint32_t softening,
                         int32_t levels, int32_t brightness, float gamma, int32_t black_threshold);
/* Reads the graphics input switches of a command line (removing them) into the arguments of
 * GFileOpen and GFileGet; any pointer may be null. */
void GFileCommandLine(char* line, uint32_t* flags, int32_t* input_rate_num, int32_t* input_rate_den,
                      int32_t* output_rate_num, int32_t* output_rate_den, int32_t* median,
                      uint32_t* softening, int32_t* levels, int32_t* brightness, float* gamma,
                      int32_t* black_threshold, int32_t* width_code, int32_t* height_code,
                      int32_t* window_x, int32_t* window_y, int32_t* window_width,
                      int32_t* window_height, int32_t* first_frame, int32_t* last_frame,
                      int32_t* palette_interval, int32_t* palette_first, int32_t* palette_size,
                      int32_t* palette_kept, int32_t* palette_mode, int32_t* filter_mode,
                      char* palette_file);
/* Once-per-process set-up of the movie and still-image readers (kept for callers that
 * expect them; the open calls what it needs itself). */
void TOVAVIInit(void);
void TOVVICInit(void);

/* ---- Sound input ---------------------------------------------------------------------- */

/* Source kinds (the record's kind field). */
enum {
  SFILE_KIND_WAVE = 1, /* wave or raw sample file */
  SFILE_KIND_TUMBLER = 2,
  SFILE_KIND_AVI = 3,
  SFILE_KIND_LIST = 4,
  SFILE_KIND_QUICKTIME = 5,
  SFILE_KIND_VELD = 6,
  SFILE_KIND_DIRECTSHOW = 7
};

/* An open sound source delivering PCM in the chosen format. Callers read these fields and
 * never write them. */
typedef struct SFile {
  char name[256];            /* the file read */
  char kind_name[32];        /* "Wave", "List", "AVI"; empty for Veld */
  int32_t ended;             /* 1 when no more sound can be delivered */
  int32_t output_rate, output_bits, output_channels;
  int32_t output_frame_size; /* bytes per delivered sample frame */
  int32_t output_frames_produced;
  int32_t source_rate, source_bits, source_channels;
  int32_t source_frame_size;
  int32_t source_frames_read;
  int32_t buffer_size;       /* bytes read from the source at a time */
  int32_t kind;              /* SFILE_KIND_* */
  TOVMessageCallback message;
  uint64_t remaining;        /* source bytes still to deliver */
  uint64_t total;            /* source bytes of the selected range */
  uint64_t data_start;       /* file position of the first sample (wave and raw files) */
  uint64_t skip;             /* source bytes decoded and thrown away before the first sample */
  void* state;               /* the library's own: the reader and the conversion state */
} SFile;

/* Opens the sound of a wave file, a raw sample file (raw_format != 0: bits 3 and up the
 * rate, bit 0 stereo, bit 1 16-bit; the data starts at the 64-bit offset given in two
 * halves), a Veld movie, an AVI file, a list file or a numbered pattern. Output rate, bits and
 * channels of 0 (or bits other than 8/16, channels other than 1/2) mean the source's. Times:
 * positive milliseconds, negative -n frame n of the source's video, 0 the start or the end.
 * Null on failure, after a message through the callback. */
SFile* SFileOpen(const char* name, int32_t output_rate, int32_t output_bits,
                 int32_t output_channels, int32_t start, int32_t end, int32_t track,
                 int32_t raw_format, uint32_t raw_offset_low, uint32_t raw_offset_high,
                 TOVMessageCallback message);
/* Delivers up to `bytes` (rounded down to whole output frames); fewer only at the end. */
int32_t SFileGet(SFile* file, void* dest, int32_t bytes);
/* Back to the first sample of the range. */
void SFileReset(SFile* file);
/* Closes the reader and frees the record; null is ignored. */
void SFileClose(SFile* file);
/* Reads /R rate, /C channels, /B bits, /S start, /E end, /T track, /Y raw kind (1-5: with
 * /D rate, default 11025, and /K offset) from a command line; each pointer may be null. */
void SFileCommandLine(char* line, int32_t* output_rate, int32_t* output_bits,
                      int32_t* output_channels, int32_t* start, int32_t* end, int32_t* track,
                      int32_t* raw_format, uint64_t* raw_offset);

/* ---- Graphics output ------------------------------------------------------------------ */

/* OGFileCreate flags. Bit 0: ask the overwrite question in a message box (else through the
 * status window) and leave out the "Unsupported output file type or color depth." message;
 * bit 1: replace an existing file without asking. The codec bits choose the AVI compressor
 * (else the profile's "AVICompressor" key of section "TOV Video Tools": "dib" or "mjpeg");
 * OGFILE_QUALITY(q) with q from 1 to 100 gives the JPEG quality (else the profile's
 * "JPEGLevel", default 100). */
#define OGFILE_ASK_IN_BOX 0x0001u
#define OGFILE_NO_QUESTION 0x0002u
#define OGFILE_CODEC_DIB 0x0100u
#define OGFILE_CODEC_MJPEG 0x0200u
#define OGFILE_QUALITY(q) ((((uint32_t)(q)) & 0x7Fu) << 16)

/* Output kinds (the record's output_kind field). */
enum {
  OGFILE_KIND_FLIC = 0,
  OGFILE_KIND_BMP = 1,
  OGFILE_KIND_JPEG = 2,
  OGFILE_KIND_TGA = 3,
  OGFILE_KIND_TIFF = 4,
  OGFILE_KIND_PCX = 5,
  OGFILE_KIND_GIF = 6,
  OGFILE_KIND_PNG = 7,
  OGFILE_KIND_AVI = 128
};

/* An output being written. Callers read these fields and never write them. */
typedef struct OGFile {
  char name_pattern[272];     /* image sequences: name, number format, extension */
  char first_name[272];       /* image sequences: the first image's name and extension */
  char display_name[560];     /* the output; from the second image on "FIRST to LATEST" */
  int32_t input_kind;         /* 1: 32-bit pixels (blue, green, red, ignored); 0: 8-bit */
  int32_t width, height, frame_count, rate, scale;
  int32_t source_row_length;  /* in pixels */
  int32_t frame_number;       /* of the next frame, from 0 */
  int32_t output_kind;        /* OGFILE_KIND_* */
  int32_t output_bits;        /* 8 or 24 */
  uint64_t bytes_written;
  int32_t error;              /* 1 once any write failed */
  int32_t compressor_chosen;  /* 1 once the AVI compressor is settled */
  TOVMessageCallback message;
  void* flic_writer;          /* Flic output: the Flic writer */
  void* image;                /* image output: the picture being saved */
  int32_t image_row_step;     /* bytes from one row to the next of the picture */
  uint8_t* image_first_row;
  void* avi;                  /* AVI output: the file and its streams */
  uint8_t* avi_frame;         /* bitmap header (40 bytes), colour table (8-bit), image */
  int32_t avi_row_step;       /* negative: rows bottom-up */
  uint8_t sound_format[18];   /* PCM: tag, channels, rate, bytes a second, block, bits, 0 */
  uint32_t sound_position;    /* of the next sound sample */
  uint64_t sound_due;         /* sound bytes still due for the whole movie */
  uint64_t sound_written;
  uint32_t sound_puts;
  uint32_t sound_lead;        /* bytes of sound ahead of the pictures */
  int32_t jpeg_quality;
  void* state;                /* the library's own */
} OGFile;

/* Creates the output chosen by the name's extension: 8-bit input with no extension or
 * ".flc" a Flic; ".avi" an AVI file; ".bmp", ".jpg", ".png", ".tga", ".tif", and for 8-bit
 * input ".pcx" and ".gif", a numbered sequence of still images. Rate/scale frames a second;
 * source_row_length in pixels; input_kind with any of its three low bits set means 8-bit
 * frames. Files are written beside their names and renamed into place when complete, so a
 * failure leaves no half-written file. Null on failure, after a message. */
OGFile* OGFileCreate(void* parent, const char* name, int32_t frame_count, int32_t rate, int32_t scale,
                     int32_t width, int32_t height, int32_t source_row_length, TOVMessageCallback message,
                     uint32_t flags, int32_t input_kind);
/* Writes one frame: 32-bit pixels, or 8-bit indexes with palette (256 x red, green, blue).
 * Sets the error field on failure. */
void OGFilePut(OGFile* file, const void* pixels, const uint8_t* palette);
/* AVI output: the sound bytes to hand over now (the first call creates the sound stream);
 * 0 for the other outputs. */
uint32_t OGFilePutSoundAmount(OGFile* file, int32_t sample_rate, int32_t bits, int32_t channels);
/* AVI output: writes the sound; returns the bytes written. Other outputs: the output kind. */
int32_t OGFilePutSound(OGFile* file, const void* bytes, int32_t count);
/* Completes the output and frees the record; returns the bytes of the output (0 when an
 * AVI or Flic could not be completed: then nothing is left behind). */
uint64_t OGFileClose(OGFile* file);

#ifdef __cplusplus
}
#endif

#endif /* TOVUTIL_H */
