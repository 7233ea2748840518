// tovtool sound INPUT -o OUT [--wav] [-- SWITCHES...]
//
// Reads the sound of INPUT through the library's sound input and writes the delivered bytes
// to OUT (raw samples, or a wave file with --wav). The switches after "--" form one command
// line read by SFileCommandLine (/R rate, /B bits, /C channels, /S /E range, /T track, /Y /D
// /K raw input). Prints the output format as "rate: N", "bits: N", "channels: N".
#include <tovutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tovtool/sound_cmd.h"
#include "util/endian.h"

namespace {

const char* kSoundUsage =
    "usage: tovtool sound INPUT -o OUT [--wav] [-- SWITCHES...]\n"
    "\n"
    "Reads the sound of INPUT (wave file, raw samples with /Y, Veld movie, AVI file, list\n"
    "file or numbered pattern such as take??.wav*1-3) and writes the converted samples to OUT,\n"
    "raw or, with --wav, as a wave file. Switches after -- (one command line): /R rate,\n"
    "/B bits (8 or 16), /C channels (1 or 2), /S start and /E end (milliseconds, or -n for\n"
    "video frame n), /T track, /Y raw kind (1 8-bit mono, 2 8-bit stereo, 3 16-bit mono,\n"
    "4 16-bit stereo) with /D its rate and /K its data offset.\n"
    "Exit codes: 0 written, 1 the input could not be opened or OUT not written, 2 usage error.\n";

// Prints errors alone and drops every other kind, unlike the callback of the info and frames
// commands, which prints them all.
int32_t SoundMessage(const char* text, int32_t kind) {
  if (kind == TOV_MSG_ERROR) std::fprintf(stderr, "error: %s\n", text ? text : "");
  return 0;
}

// Fills exactly 44 bytes: the 12-byte RIFF start, a 24-byte format chunk and the 8-byte head of
// the data chunk. The format values are those the library delivers, not those asked for, so f must
// still be open.
void WaveHeader(uint8_t* h, const SFile* f, uint64_t data_bytes) {
  const uint32_t data = data_bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : uint32_t(data_bytes);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own eight bytes, including the pad byte of an odd
  // data length. Five data bytes give 36 + 5 + 1 = 42, in a file of 50 bytes.
  veld::StoreLE32(h + 4, 36 + data + (data & 1));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  veld::StoreLE32(h + 16, 16);
  // Format 1 is plain PCM, for which the 16-byte body announced above is enough.
  veld::StoreLE16(h + 20, 1);
  veld::StoreLE16(h + 22, uint32_t(f->output_channels));
  veld::StoreLE32(h + 24, uint32_t(f->output_rate));
  // Bytes per second: 44100 Hz with 4-byte frames (16-bit stereo) gives 176400.
  veld::StoreLE32(h + 28, uint32_t(f->output_rate) * uint32_t(f->output_frame_size));
  veld::StoreLE16(h + 32, uint32_t(f->output_frame_size));
  veld::StoreLE16(h + 34, uint32_t(f->output_bits));
  std::memcpy(h + 36, "data", 4);
  // The chunk's own size leaves the pad byte out, as RIFF requires.
  veld::StoreLE32(h + 40, data);
}

}  // namespace

int RunSoundCommand(int argc, char** argv) {
  std::string input, output, joined;
  bool wav = false;
  int i = 2;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      // Steps over the "--" so that the joining loop starts at the first switch.
      ++i;
      break;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(kSoundUsage, stdout);
      return 0;
    }
    // An -o without a following value matches none of the branches and is reported as an unknown
    // argument.
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "--wav") wav = true;
    else if (input.empty() && (a.empty() || a[0] != '-')) input = a;
    else {
      std::fprintf(stderr, "tovtool sound: unknown argument '%s'\n\n%s", a.c_str(), kSoundUsage);
      return 2;
    }
  }
  for (; i < argc; ++i) {
    if (!joined.empty()) joined += ' ';
    joined += argv[i];
  }
  if (input.empty() || output.empty()) {
    std::fputs(kSoundUsage, stderr);
    return 2;
  }
  // With at most 1000 characters the copy into line below is complete.
  if (joined.size() > 1000) {
    std::fprintf(stderr, "tovtool sound: the switches are too long\n");
    return 2;
  }
  char line[1024];
  std::snprintf(line, sizeof line, "%s", joined.c_str());
  int32_t rate = 0, bits = 0, channels = 0, start = 0, end = 0, track = 0, raw = 0;
  uint64_t offset = 0;
  SFileCommandLine(line, &rate, &bits, &channels, &start, &end, &track, &raw, &offset);
  // The data offset is 64 bits wide but passed as two halves, low first: 0x100000010 goes in as
  // 0x10 and 1.
  SFile* f = SFileOpen(input.c_str(), rate, bits, channels, start, end, track, raw, uint32_t(offset),
                       uint32_t(offset >> 32), SoundMessage);
  if (!f) return 1;
  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "tovtool sound: cannot create %s\n", output.c_str());
    SFileClose(f);
    return 1;
  }
  // The data length is known only after the last piece, so zeros hold the header's place and are
  // overwritten at the end. Raw output gets no header.
  uint8_t header[44] = {};
  bool ok = !wav || std::fwrite(header, 1, sizeof header, out) == sizeof header;
  std::vector<uint8_t> piece(4096);
  uint64_t written = 0;
  while (ok) {
    // Delivers up to 4096 converted bytes at a time; a count of zero or below ends the loop.
    // written adds up sample bytes only, which is what the header needs.
    const int32_t n = SFileGet(f, piece.data(), int32_t(piece.size()));
    if (n <= 0) break;
    ok = std::fwrite(piece.data(), 1, size_t(n), out) == size_t(n);
    written += uint64_t(n);
  }
  if (ok && wav) {
    // RIFF chunks are padded to an even length. The byte must be added while the position is still
    // at the end, before the seek back to the header.
    if (written & 1) ok = std::fputc(0, out) != EOF;
    WaveHeader(header, f, written);
    ok = ok && std::fseek(out, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, out) == sizeof header;
  }
  // fclose stands first in the condition so that the file is closed even when ok is already false,
  // and a failed final flush counts as a write error.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "tovtool sound: cannot write %s\n", output.c_str());
    SFileClose(f);
    return 1;
  }
  std::printf("rate: %d\nbits: %d\nchannels: %d\n", f->output_rate, f->output_bits, f->output_channels);
  SFileClose(f);
  return 0;
}
