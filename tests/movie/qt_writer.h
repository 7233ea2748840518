// A small writer of QuickTime movie files for the tests: one video track of whole samples
// and/or sound tracks of uncompressed chunks or compressed packets, with the sample tables
// the readers use. Damage is done by the tests on the bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qtw {

using Bytes = std::vector<uint8_t>;

struct VideoTrack {
  std::string format = "raw ";
  int width = 0, height = 0, depth = 24;
  uint32_t timescale = 600;
  uint32_t delta = 20;            // per sample (600 / 20 = 30 a second)
  std::vector<Bytes> samples;
  std::vector<uint32_t> sync;     // 1-based key samples; empty: no stss (all key)
  bool timed = true;              // false: stts deltas of 0
  Bytes extension;                // boxes appended to the sample description
};

struct SoundTrack {
  std::string format = "twos";
  int channels = 2, bits = 16, rate = 44100;
  int version = 0;                // 0, 1 or 2 (version 2: lpcm_flags, bytes per frame)
  uint32_t lpcm_flags = 0;
  // Uncompressed: the sample frames' bytes, split into chunks of this many frames.
  Bytes pcm;
  uint32_t frames_per_chunk = 4096;
  // Compressed (packets is not empty): one sample per packet, each `packet_frames` long.
  std::vector<Bytes> packets;
  uint32_t packet_frames = 960;
  Bytes extension;                // boxes appended to the sample description (e.g. dOps)
};

struct Movie {
  bool has_video = false;
  VideoTrack video;
  std::vector<SoundTrack> sounds;
  bool moov_first = false;        // the movie box before the sample data
};

Bytes Write(const Movie& m);
// A box: 32-bit size, code, payload.
Bytes MakeBox(const char* code, const Bytes& payload);
bool SaveFile(const std::string& path, const Bytes& bytes);

}  // namespace qtw
