// A small Matroska writer for the tests (the Debian encoder tools write WebM pictures but
// not sound): one video track and/or one sound track of whole frames in simple blocks, and
// the encoders that make Opus and Vorbis packets from PCM, and IVF frame files read back
// into frames for the QuickTime writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkvw {

using Bytes = std::vector<uint8_t>;

struct Frame {
  Bytes data;
  int64_t time_ms = 0;
  bool key = true;
};

struct Track {
  std::string codec;        // "V_VP9", "A_OPUS", ...
  Bytes codec_private;
  int width = 0, height = 0;
  int rate = 0, channels = 0, bits = 0;
  std::vector<Frame> frames;
};

// Blocks of the tracks in order of their times, a cluster a second.
Bytes Write(const std::vector<Track>& tracks, double duration_ms);

// Opus packets (20 ms, 48 kHz) of interleaved 16-bit sound, and the "OpusHead" header.
Track EncodeOpus(const std::vector<int16_t>& pcm, int channels, Bytes* iso_dops = nullptr);
// Vorbis packets of interleaved 16-bit sound, with the laced headers.
Track EncodeVorbis(const std::vector<int16_t>& pcm, int channels, int rate);

// The frames of an IVF file (as the encoder tools write them); empty when it is not one.
std::vector<Bytes> ReadIvf(const std::string& path);

}  // namespace mkvw
