/* The Huffman encoder (Huff*) and the compressed sound writer (CSFile*) of libtovutil, with
   C linkage: they write the trees and sound chunks of Tumbler movies into a TOVFile. */
#ifndef TOVUTIL_HUFF_H
#define TOVUTIL_HUFF_H

#include <stdint.h>

#include "tovutil.h"

#ifdef __cplusplus
extern "C" {
#endif

struct VeldAudioEncoder;

/* A Huffman encoder: a byte encoder (symbols 0-255) or a 16-bit encoder (symbols 0-65535,
   whose leaf values are coded with a low-byte and a high-byte encoder, and whose three most
   recent values can be sent through escape codes). Callers read the fields. */
typedef struct HuffEncoder {
  uint32_t encoded_bytes;      /* symbols encoded since the tree was written (2 per 16-bit symbol) */
  uint32_t encoded_bits;       /* code bits written since the tree was written */
  TOVFile* output;
  struct HuffEncoder* low;     /* 16-bit encoder: the byte encoder of leaf values' low bytes */
  struct HuffEncoder* high;    /* 16-bit encoder: the same for the high bytes */
  uint32_t last_values[3];     /* the recent values, entry 0 newest */
  uint32_t escapes[3];         /* gathering: cache hits of each entry; after the tree: the escape values */
  uint32_t* codes;             /* gathering: counts; after the tree: codes, root branch in bit 0 */
  uint8_t* lengths;            /* code length of each symbol (255: never coded) */
  uint8_t has_statistics;
  uint8_t too_deep;            /* a code would have been longer than 30 bits */
} HuffEncoder;

/* kind with a non-zero low byte: a byte encoder; 0: a 16-bit encoder. Null when memory is short. */
HuffEncoder* HuffOpen(uint32_t kind);
void HuffSetOutput(HuffEncoder* h, TOVFile* output);
int32_t HuffInitStats(HuffEncoder* h);
int32_t HuffInitLasts(HuffEncoder* h);
void HuffAddStat(HuffEncoder* h, uint32_t symbol);
/* Builds the tree from the counts and writes it; returns the bytes of node storage the
   decoder needs, or -1 when a code would be longer than 30 bits or the tree too large. */
int32_t HuffStartEncode(HuffEncoder* h);
/* Writes the code of a symbol counted in the current cycle. */
void HuffEncode(HuffEncoder* h, uint32_t symbol);
void HuffClose(HuffEncoder* h);

/* A compressed sound writer: the sound of any sound input source as Tumbler sound chunks,
   raw, Huffman-delta coded (lossy above quality 0) or transform coded. */
typedef struct CSFile {
  SFile* input;
  struct VeldAudioEncoder* transform_encoder; /* null for Huffman-delta and raw chunks */
  int32_t quality;             /* level mod 100 */
  int32_t raw;                 /* 1: chunks are stored uncompressed */
  uint32_t fill_pattern;       /* the silence sample four times over */
  uint32_t lead_in_left, lead_in_length;  /* bytes */
  uint32_t length_left, length;           /* bytes */
  uint32_t delta_mask, error_limit;
  int32_t loop_input, repeat;
  TOVFile* output;
  HuffEncoder* encoders[4];    /* left low, left high, right low, right high */
  uint32_t last_sound_bytes, last_chunk_bytes;
  uint64_t total_sound_bytes, total_chunk_bytes;
  void* state;                 /* the writer's own */
} CSFile;

/* level: mod 100 the quality (0 lossless), 100-199 the transform codec's DCT variant,
   200 and above its FFT variant. Lead-in and length in milliseconds (length 0: the whole
   input). The rest are SFileOpen's: output rate, bits, channels, start, end, track, raw
   format code, raw data offset and the message callback. Null when the input cannot be
   opened or memory is short. */
CSFile* CSFileOpen(const char* name, int32_t level, int32_t loop_input, int32_t repeat, int32_t lead_in_ms,
                   int32_t length_ms, int32_t output_rate, int32_t output_bits, int32_t output_channels,
                   int32_t start, int32_t end, int32_t track, int32_t raw_format, uint32_t raw_offset,
                   TOVMessageCallback message);
void CSFileSetOutput(CSFile* cs, TOVFile* output);
/* Writes one chunk holding the next `bytes` of sound (none when no sound is left). */
void CSFilePut(CSFile* cs, int32_t bytes);
void CSFileClose(CSFile* cs);
/* /L level (default 104) and /P, then the switches of SFileCommandLine. */
void CSFileCommandline(char* line, int32_t* level, int32_t* p_flag, int32_t* output_rate, int32_t* output_bits,
                       int32_t* output_channels, int32_t* start, int32_t* end, int32_t* track, int32_t* raw_format,
                       uint64_t* raw_offset);

#ifdef __cplusplus
}
#endif

#endif
