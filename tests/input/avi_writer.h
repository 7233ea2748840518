// A small AVI writer for tests: one video stream (and optionally a PCM sound stream) with
// any bitmap format, frames and palette changes, and a choice of index layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testavi {

using Bytes = std::vector<uint8_t>;

enum class Index { kIdx1, kIdx1Absolute, kNone, kOpenDml };

struct Chunk {
  std::string id;  // "00db", "00dc", "00pc", "01wb"
  Bytes data;
};

struct Spec {
  int32_t width = 8, height = 6;  // height negative for top-down DIBs
  uint16_t bits = 24;
  uint32_t compression = 0;       // 0, 1 (RLE8), 2 (RLE4), 3 (bit fields) or a four-character code
  Bytes palette;                  // B, G, R, 0 entries after the header
  Bytes masks;                    // three masks for bit fields
  uint32_t rate = 25, scale = 1;
  Index index = Index::kIdx1;
  bool sound = false;             // adds a PCM stream of 8 kHz mono 16-bit
  int sound_streams = 1;          // how many such streams (numbers 01, 02, ...)
  uint32_t sound_length = 0;
  bool rec_lists = false;         // wraps each frame's chunks in a 'rec ' list
  bool junk = true;               // adds JUNK and INFO chunks
  uint64_t opendml_gap = 0;       // for kOpenDml: bytes of gap before the frames (sparse files)
};

// The whole file (without an OpenDML gap).
Bytes Build(const Spec& spec, const std::vector<Chunk>& chunks);
// Writes the file; with an OpenDML gap the frames land past the gap (the file is sparse).
bool WriteFile(const std::string& path, const Spec& spec, const std::vector<Chunk>& chunks);

inline uint32_t Code(const char* s) {
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
         (uint32_t(uint8_t(s[3])) << 24);
}

}  // namespace testavi
