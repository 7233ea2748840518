// Hand-made Flic files for the reader and writer tests: a header and frames assembled
// from chunks, byte by byte.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "util/endian.h"

namespace flictest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The size field counts its own 6-byte header, so a chunk without data has size 6. Odd sizes are
// not padded.
inline Bytes Chunk(uint16_t type, const Bytes& data) {
  Bytes c;
  veld::AppendLE32(c, static_cast<uint32_t>(6 + data.size()));
  veld::AppendLE16(c, type);
  Append(c, data);
  return c;
}

// The size covers the 16-byte header and the chunks. Passing another type makes a prefix chunk of
// the same shape.
inline Bytes Frame(std::initializer_list<Bytes> chunks, uint16_t type = 0xF1FA) {
  Bytes body;
  for (const Bytes& c : chunks) Append(body, c);
  Bytes f;
  veld::AppendLE32(f, static_cast<uint32_t>(16 + body.size()));
  veld::AppendLE16(f, type);
  veld::AppendLE16(f, static_cast<uint16_t>(chunks.size()));
  // Eight bytes are written so far; the rest of the header stays zero.
  f.resize(16, 0);
  Append(f, body);
  return f;
}

struct Header {
  uint16_t type = 0xAF12;
  uint16_t frames = 1;
  uint16_t width = 8;
  uint16_t height = 4;
  uint16_t depth = 8;
  uint32_t speed = 0;
  int32_t creator = 0;
  uint32_t first_frame = 128;
};

// Fields are stored as given, so a test can make them disagree with the content. The frame count
// comes from h.frames, not from the list, which lets a prefix chunk go in front uncounted.
inline Bytes File(const Header& h, std::initializer_list<Bytes> frames) {
  Bytes f(128, 0);
  veld::StoreLE16(f.data() + 4, h.type);
  veld::StoreLE16(f.data() + 6, h.frames);
  veld::StoreLE16(f.data() + 8, h.width);
  veld::StoreLE16(f.data() + 10, h.height);
  veld::StoreLE16(f.data() + 12, h.depth);
  veld::StoreLE32(f.data() + 16, h.speed);
  veld::StoreLE32(f.data() + 26, static_cast<uint32_t>(h.creator));
  veld::StoreLE32(f.data() + 80, h.first_frame);
  for (const Bytes& fr : frames) Append(f, fr);
  // The total size goes in last, once all frames are appended.
  veld::StoreLE32(f.data(), static_cast<uint32_t>(f.size()));
  return f;
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace flictest
