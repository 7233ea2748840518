/*
 * Converts between WAVE files and interleaved 16-bit samples held in memory. Reading loads the
 * whole file and hands it to ParseWave, which walks the chunks until it meets the sound data; the
 * format chunk has to come first, because it tells how to decode that data. Writing builds the
 * complete file in memory with a fixed 44-byte header, then stores it in one go.
 */
#include "output/wave_file.h"

#include <cstdio>
#include <cstring>

#include "util/endian.h"

namespace veld::output {

namespace {

using veld::AppendLE16;
using veld::AppendLE32;
using veld::LoadLE16;
using veld::LoadLE32;

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool ParseWave(const uint8_t* data, size_t size, WaveSound& sound, std::string* error) {
  // The size test comes first, so an empty input is rejected before its pointer is read.
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  size_t pos = 12;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool have_format = false;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const size_t length = LoadLE32(chunk + 4);
    const size_t body = pos + 8;
    const size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Both the declared length and the bytes really present must cover the 16 bytes read below.
      if (length < 16 || avail < 16) return Fail(error, "damaged format chunk");
      format = LoadLE16(data + body);
      channels = LoadLE16(data + body + 2);
      rate = LoadLE32(data + body + 4);
      bits = LoadLE16(data + body + 14);
      // Extensible headers carry the real format code in their sub-format.
      if (format == 0xFFFE && length >= 26 && avail >= 26) format = LoadLE16(data + body + 24);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return Fail(error, "data chunk before format chunk");
      // Checked before sound is touched, so on failure the caller's sound keeps its old contents.
      if (format != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate == 0 || rate > 65535)
        return Fail(error, "only 8- or 16-bit PCM, mono or stereo, up to 65535 Hz is supported");
      const size_t bytes = length < avail ? length : avail;  // a short final chunk is read as far as it goes
      sound.sample_rate = rate;
      sound.channels = channels;
      sound.truncated = length > avail;
      sound.samples.clear();
      if (bits == 16) {
        // Rounds down to whole frames: 11 bytes of stereo hold 5 samples, of which 4 are kept.
        const size_t count = bytes / 2 / channels * channels;
        sound.samples.resize(count);
        for (size_t i = 0; i < count; ++i) sound.samples[i] = static_cast<int16_t>(LoadLE16(data + body + 2 * i));
      } else {
        const size_t count = bytes / channels * channels;
        sound.samples.resize(count);
        // 8-bit WAVE samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        for (size_t i = 0; i < count; ++i)
          sound.samples[i] = static_cast<int16_t>((int{data[body + i]} - 128) * 256);
      }
      return true;
    }
    // Only the data chunk may run past the end; after any other such chunk there is nothing left
    // to find.
    if (length > avail) break;
    // Chunks start at even offsets, so a body of 5 bytes is skipped as 6.
    pos = body + length + (length & 1);
  }
  return Fail(error, "no sound data found");
}

bool ReadWaveFile(const std::string& path, WaveSound& sound, std::string* error) {
  // Plain reads: a directory or a failing device gives an error, never an exception.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Fail(error, "cannot open the sound file");
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // The stream's error flag has to be read before fclose ends its life.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return Fail(error, "cannot read the sound file");
  return ParseWave(bytes.data(), bytes.size(), sound, error);
}

bool WriteWaveFile(const std::string& path, const WaveSound& sound, std::string* error) {
  const uint64_t data_bytes = uint64_t{sound.samples.size()} * 2;
  // The RIFF size counts 36 bytes besides the samples: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header. 1000 samples give 2000 data bytes, a RIFF size of 2036 and a file of
  // 2044.
  if (data_bytes > 0xFFFFFFFFull - 36) return Fail(error, "sound too long for a WAVE file");
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  AppendLE32(out, static_cast<uint32_t>(36 + data_bytes));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendLE32(out, 16);
  AppendLE16(out, 1);
  AppendLE16(out, static_cast<uint16_t>(sound.channels));
  AppendLE32(out, sound.sample_rate);
  AppendLE32(out, sound.sample_rate * sound.channels * 2);
  AppendLE16(out, static_cast<uint16_t>(sound.channels * 2));
  AppendLE16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  AppendLE32(out, static_cast<uint32_t>(data_bytes));
  // Two bytes per sample keep the data length even, so no pad byte is needed.
  for (int16_t s : sound.samples) AppendLE16(out, static_cast<uint16_t>(s));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Fail(error, "cannot create the sound file");
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first in the test so the file is closed even after a short write; it also reports
  // errors from flushing the last bytes.
  if (std::fclose(f) != 0 || !ok) return Fail(error, "cannot write the sound file");
  return true;
}

}  // namespace veld::output
