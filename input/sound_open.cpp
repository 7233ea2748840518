// Opening a sound source: the readers are tried in turn (list, wave or raw file, Veld
// movie, a movie appended to a player program, WebM / Matroska, AVI, QuickTime; QuickTime
// first for ".mov" and ".qt" names), then the range is applied and the output format settled.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "include/tovutil.h"
#include "input/program_movie.h"
#include "input/riff.h"
#include "input/sound_avi.h"
#include "input/sound_internal.h"
#include "input/sound_list.h"
#include "input/sound_tumbler.h"
#include "input/sound_movie.h"
#include "input/sound_veld.h"
#include "platform/file.h"
#include "util/alloc.h"
#include "util/paths.h"
#include "util/switches.h"

namespace input {

// Turns a file name and a time range into an open SFile, and resets or closes it later. SFileOpen
// sends lists to ListOpen and other names to OpenSource, which tries one reader after another
// until one takes the file or reports an error. A reader that takes it stores the source format
// first, because the range is computed from that format, and then the length and the SoundReader.
// FinishOpen then settles the output format and saves the skip, so that SFileReset can restore the
// starting state. SFileClose releases everything, including after a failed open.
int64_t SoundTimeMs(int32_t t, int32_t frame_duration, bool is_end) {
  if (t >= 0) return t;
  const int64_t n = -int64_t(t);
  // Negative times are frame numbers counted from 1, and the end frame is included. With a frame
  // duration of 4000 (40 ms), start -26 gives 25 * 4000 / 100 = 1000 ms and end -50 gives 2000 ms,
  // which covers frames 26 to 50.
  return (is_end ? n : n - 1) * int64_t(frame_duration) / 100;
}

namespace {

// True for regular files only, so a directory of the same name is passed over.
bool Exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Lower-cases the extension, dot included, so ".MOV" compares equal to ".mov"; a name without one
// gives an empty string.
std::string Extension(const std::string& name) {
  const char* dot = HasExtension(name.c_str());
  std::string ext = dot ? dot : "";
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Appends the default only when the name has no extension, so each reader can look for its own
// kind of file under the same bare name.
std::string WithDefault(const std::string& name, const char* ext) {
  return HasExtension(name.c_str()) ? name : name + ext;
}

void Report(SFile* f, const char* text) {
  if (f->message) f->message(text, TOV_MSG_ERROR);
}

void SetKindName(SFile* f, const char* text) {
  std::snprintf(f->kind_name, sizeof f->kind_name, "%s", text);
}


// The range of the source: a start inside the source becomes a skip (or, for files, a later
// read position) and the end limits the length.
void ApplyRange(SFile* f, SoundFormat* format, int32_t start, int32_t end, int32_t frame_duration,
                bool file_position) {
  const int64_t s = SoundTimeMs(start, frame_duration, false), e = SoundTimeMs(end, frame_duration, true);
  // Both times at 0 mean the whole source, so nothing is changed.
  if (s == 0 && e == 0) return;
  const uint64_t fs = uint64_t(f->source_frame_size);
  const uint64_t per_second = uint64_t(f->source_rate) * fs;
  // Dividing and multiplying by the frame size rounds down to whole sample frames, which keeps
  // channels and sample bytes aligned. At 44100 Hz, 16-bit stereo, 5 ms is 176400 * 5 / 1000 = 882
  // bytes, rounded to 880.
  const uint64_t skip = uint64_t(s) * per_second / 1000 / fs * fs;
  // Taking only a skip below the total keeps the unsigned subtraction from wrapping.
  if (skip < format->total) {
    // A file reader can begin anywhere, so its data start moves; for other kinds the amount goes
    // to f->skip.
    if (file_position) format->data_start += skip;
    else f->skip += skip;
    format->total -= skip;
  }
  // An end before the start sets no limit, so start 5000 with end 0 runs to the end of the source.
  // Equal times give a length of 0.
  if (e >= s) {
    const uint64_t length = uint64_t(e - s) * per_second / 1000 / fs * fs;
    format->total = std::min(format->total, length);
  }
}

// Must run before ApplyRange, which reads the source rate and frame size stored here. The frame
// size is in bytes: 16 bits * 2 channels / 8 = 4.
void TakeFormat(SFile* f, const SoundFormat& format) {
  f->source_rate = format.rate;
  f->source_bits = format.bits;
  f->source_channels = format.channels;
  f->source_frame_size = format.bits * format.channels / 8;
  f->buffer_size = format.buffer_size;
  SState(f)->coding = format.coding;
}

// Wave files, or raw sample files when a raw format code is given.
bool TryFile(SFile* f, const std::string& name, int32_t raw_format, uint64_t raw_offset,
             int32_t start, int32_t end) {
  std::unique_ptr<ByteSource> source = OpenFileSource(name);
  if (!source) return false;
  SoundFormat format;
  if (raw_format == 0) {
    // Returning before f is touched leaves it clean for the next reader.
    if (!ParseWaveHeader(source.get(), &format)) return false;
  } else {
    // The raw code packs the rate above three low bits: bit 0 means stereo and bit 1 means 16-bit.
    // 88203 is 11025 * 8 + 3, so it reads as 11025 Hz, 16-bit stereo.
    const uint32_t code = uint32_t(raw_format);
    format.rate = int32_t(code >> 3);
    format.channels = (code & 1) ? 2 : 1;
    format.bits = (code & 2) ? 16 : 8;
    format.coding = (code & 2) ? SampleCoding::kSigned16 : SampleCoding::kUnsigned8;
    const uint64_t size = source->Size();
    // Codes 1 to 7 carry no rate and are refused.
    if (format.rate == 0) return false;
    // An offset past the end is pulled back to the last byte, so the subtraction below cannot
    // wrap; an empty file gets 0 because size - 1 would wrap.
    format.data_start = size == 0 ? 0 : std::min(raw_offset, size - 1);
    format.total = size - format.data_start;
  }
  SetKindName(f, "Wave");
  f->kind = SFILE_KIND_WAVE;
  TakeFormat(f, format);
  ApplyRange(f, &format, start, end, 0, true);
  f->data_start = format.data_start;
  f->total = format.total;
  // The reader gets the data start after the range was applied, so it begins at the requested
  // time.
  SState(f)->reader = FileSoundReader(std::move(source), format.data_start);
  return true;
}

// The format, range and reader of a movie's sound track, whose range may be given in frames.
void TakeMovieSound(SFile* f, SoundFormat format, int32_t frame_duration, int32_t start, int32_t end,
                    std::unique_ptr<SoundReader> reader) {
  // The order matters: format first, then range, then the total that the range has shortened.
  TakeFormat(f, format);
  SState(f)->frame_duration = frame_duration;
  ApplyRange(f, &format, start, end, frame_duration, false);
  f->total = format.total;
  SState(f)->reader = std::move(reader);
}

// A Veld movie, from its name or from a handle. Returns -1 when the movie opened but has no
// usable track (reported), 0 when it is not a movie, 1 when taken.
int TakeVeld(SFile* f, const std::string& name, int fd, int32_t track, int32_t start, int32_t end) {
  SoundFormat format;
  int32_t frame_duration = 0;
  std::unique_ptr<SoundReader> reader;
  // An fd of -1 means open by name; otherwise the movie is read from the handle. Negative tracks
  // count as 0.
  switch (OpenVeldSound(name, uint32_t(std::max(track, 0)), fd, &format, &frame_duration, &reader)) {
    case VeldOpenResult::kNotVeld:
      return 0;
    case VeldOpenResult::kNoSound:
      Report(f, "No sound found in the Veld file.");
      return -1;
    case VeldOpenResult::kOpened:
      break;
  }
  f->kind = SFILE_KIND_VELD;
  f->kind_name[0] = 0;
  TakeMovieSound(f, format, frame_duration, start, end, std::move(reader));
  return 1;
}

// A Tumbler movie, from its name or from a handle; results as for TakeVeld.
int TakeTumbler(SFile* f, const std::string& name, int fd, int32_t track, int32_t start, int32_t end) {
  SoundFormat format;
  int32_t frame_duration = 0;
  bool chosen = false;
  std::unique_ptr<SoundReader> reader;
  switch (OpenTumblerSound(name, track, fd, &format, &frame_duration, &chosen, &reader)) {
    case TumblerOpenResult::kNotTumbler:
      return 0;
    case TumblerOpenResult::kNoSound:
      Report(f, "No sound found in the Tumbler file.");
      return -1;
    case TumblerOpenResult::kNoTrackSound:
      Report(f, "No sound found in the specified Tumbler track.");
      return -1;
    case TumblerOpenResult::kOpened:
      break;
  }
  f->kind = SFILE_KIND_TUMBLER;
  SetKindName(f, chosen ? "Tumbler" : "");
  TakeMovieSound(f, format, frame_duration, start, end, std::move(reader));
  return 1;
}

// A movie appended to a player program: a Windows program's string table, or the settings
// block of one of our own player copies.
int TryProgram(SFile* f, const std::string& name, int32_t track, int32_t start, int32_t end) {
  const std::string ext = Extension(name);
  if (!Exists(name)) return 0;
  uint64_t offset = 0;
  {
    std::unique_ptr<ByteSource> src = OpenFileSource(name);
    if (!src) return 0;
    // Zeroed so that a file shorter than four bytes cannot match the ELF mark by chance.
    uint8_t magic[4] = {};
    src->ReadAt(0, magic, 4);
    bool found = false;
    if (ext == ".exe" || ext == ".scr")
      found = PeStringTableOffset(src.get(), &offset);
    else if (std::memcmp(magic, "\x7f" "ELF", 4) == 0)
      found = PlayerSettingsOffset(src.get(), &offset);
    // An offset at or past the end of the file leaves no room for a movie.
    if (!found || offset >= src->Size()) return 0;
  }
  const int fd = veld::platform::FileOpen(name.c_str(), veld::platform::FileAccess::kRead,
                                    veld::platform::FileDisposition::kOpenExisting, veld::platform::FileShare::kRead);
  if (fd == veld::platform::kInvalidFile) return 0;
  if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) {
    veld::platform::FileClose(fd);
    return 0;
  }
  int taken = TakeTumbler(f, name, fd, track, start, end);
  // The Tumbler attempt may have moved the handle, so it is set back to the movie's start before
  // the Veld attempt. A result of -1 skips this, since the movie was recognised and its error
  // reported.
  if (taken == 0 && ::lseek(fd, off_t(offset), SEEK_SET) == off_t(offset)) taken = TakeVeld(f, name, fd, track, start, end);
  // On success the state keeps the handle for the life of the SFile; in the other cases it is
  // closed here.
  if (taken == 1) SState(f)->program_fd = fd;
  else veld::platform::FileClose(fd);
  return taken;
}

// WebM / Matroska sound (the default sound track; no frame times).
bool TryWebm(SFile* f, const std::string& name, int32_t start, int32_t end) {
  SoundFormat format;
  std::unique_ptr<SoundReader> reader;
  if (!OpenWebmSound(name, &format, &reader)) return false;
  SetKindName(f, "WebM");
  f->kind = SFILE_KIND_DIRECTSHOW;
  TakeFormat(f, format);
  // Negative times are frame numbers, which this kind has no rate for: they count as 0.
  ApplyRange(f, &format, std::max(start, 0), std::max(end, 0), 0, false);
  f->total = format.total;
  SState(f)->reader = std::move(reader);
  return true;
}

// QuickTime sound: the range's start becomes a move of the reader.
bool TryQuickTime(SFile* f, const std::string& name, int32_t start, int32_t end, int32_t track) {
  const std::string file = WithDefault(name, ".mov");
  if (!Exists(file)) return false;
  SoundFormat format;
  int32_t frame_duration = 0;
  std::unique_ptr<SoundReader> reader;
  if (!OpenQuickTimeSound(file, track, f->message, &format, &frame_duration, &reader)) return false;
  SetKindName(f, "QuickTime");
  f->kind = SFILE_KIND_QUICKTIME;
  TakeFormat(f, format);
  SState(f)->frame_duration = frame_duration;
  // Leaves the start in f->skip, which the lines below hand to the reader.
  ApplyRange(f, &format, start, end, frame_duration, false);
  f->total = format.total;
  QuickTimeSoundStart(reader.get(), f->skip);
  // Cleared because the reader already stands at the start; a leftover value would skip the same
  // sound twice.
  f->skip = 0;
  SState(f)->reader = std::move(reader);
  return true;
}

// Every reader in turn; false after the failure has been reported.
bool OpenSource(SFile* f, const std::string& name, int32_t start, int32_t end, int32_t track,
                int32_t raw_format, uint64_t raw_offset) {
  const std::string wave_name = WithDefault(name, ".wav");
  // A file that is not a wave falls through to the readers below, while a raw format with a rate
  // takes a non-empty file whatever its contents.
  if (Exists(wave_name) && TryFile(f, wave_name, raw_format, raw_offset, start, end)) return true;
  const std::string tumbler_name = WithDefault(name, ".tbr");
  if (Exists(tumbler_name)) {
    const int taken = TakeTumbler(f, tumbler_name, -1, track, start, end);
    // A negative result ends the search with false, because the specific error has already been
    // reported and a general one would follow it.
    if (taken) return taken > 0;
  }
  const std::string veld_name = WithDefault(name, ".vel");
  if (Exists(veld_name)) {
    const int taken = TakeVeld(f, veld_name, -1, track, start, end);
    if (taken) return taken > 0;
  }
  // Uses the name as given, since programs get no default extension.
  const int program = TryProgram(f, name, track, start, end);
  if (program) return program > 0;
  const std::string ext = Extension(name);
  const bool movie_ext = ext == ".mov" || ext == ".qt";
  // QuickTime names try this reader before the WebM and AVI ones; the test further down keeps it
  // from running twice.
  if (movie_ext && TryQuickTime(f, name, start, end, track)) return true;
  const std::string avi_name = WithDefault(name, ".avi");
  // The WebM reader gets the first try at the same file, and the AVI reader follows only if it
  // refuses.
  if (Exists(avi_name) && TryWebm(f, avi_name, start, end)) return true;
  if (Exists(avi_name)) {
    SoundFormat format;
    int32_t frame_duration = 0;
    std::unique_ptr<SoundReader> reader;
    if (OpenAviSound(avi_name, uint32_t(std::max(track, 0)), &format, &frame_duration, &reader)) {
      SetKindName(f, "AVI");
      f->kind = SFILE_KIND_AVI;
      TakeFormat(f, format);
      SState(f)->frame_duration = frame_duration;
      ApplyRange(f, &format, start, end, frame_duration, false);
      f->total = format.total;
      // The stream position moves past the skipped whole sample frames instead of decoding them.
      AviSeekSound(reader.get(), f->skip);
      f->skip = 0;
      SState(f)->reader = std::move(reader);
      return true;
    }
  }
  if (!movie_ext && TryQuickTime(f, name, start, end, track)) return true;
  Report(f, "Error opening the audio input file.");
  return false;
}

}  // namespace

// Settles the output format, the remaining count and the ended flag after a source opened.
void FinishOpen(SFile* f, int32_t rate, int32_t bits, int32_t channels) {
  // A rate of 0 or less means the source's own rate.
  f->output_rate = rate > 0 ? rate : f->source_rate;
  // Source depths other than 8 and 16 give 16-bit output unless the caller asks for 8: a 24-bit
  // source with bits 0 comes out as 16.
  const int32_t source_bits = (f->source_bits == 8 || f->source_bits == 16) ? f->source_bits : 16;
  f->output_bits = (bits == 8 || bits == 16) ? bits : source_bits;
  f->output_channels = (channels == 1 || channels == 2) ? channels : f->source_channels;
  f->output_frame_size = f->output_bits * f->output_channels / 8;
  f->remaining = f->total;
  // Kept because SFileReset has to put the skip back. It is 0 where the reader itself was moved to
  // the start.
  SState(f)->skip_at_open = f->skip;
  f->ended = f->total == 0 ? 1 : 0;
}

}  // namespace input

using input::SState;

// Returns null on any failure, with everything released. The caller owns the result and gives it
// back through SFileClose.
extern "C" SFile* SFileOpen(const char* name, int32_t output_rate, int32_t output_bits,
                            int32_t output_channels, int32_t start, int32_t end, int32_t track,
                            int32_t raw_format, uint32_t raw_offset_low, uint32_t raw_offset_high,
                            TOVMessageCallback message) {
  if (!name) return nullptr;
  SFile* f = static_cast<SFile*>(utilmalloc(sizeof(SFile)));
  if (!f) return nullptr;
  // The zeros are relied on: ApplyRange adds to f->skip, and SFileClose may run on a half-opened
  // file.
  std::memset(f, 0, sizeof *f);
  f->state = new (std::nothrow) input::SFileState();
  if (!f->state) {
    utilfree(f);
    return nullptr;
  }
  f->message = message;
  const std::string given = name;
  // The list test and the stored name use the ".wav" default, but OpenSource gets the name as
  // given so that it can apply each reader's own extension.
  const std::string named = input::WithDefault(given, ".wav");
  std::snprintf(f->name, sizeof f->name, "%s", named.c_str());
  // The high half counts units of 4 GiB: low 16 and high 1 make 4294967312.
  const uint64_t raw_offset = uint64_t(raw_offset_low) | (uint64_t(raw_offset_high) << 32);

  bool opened;
  if (input::IsSoundList(named))
    opened = input::ListOpen(f, named, output_rate, output_bits, output_channels, start, end);
  else
    opened = input::OpenSource(f, given, start, end, track, raw_format, raw_offset);
  if (!opened) {
    SFileClose(f);
    return nullptr;
  }
  input::FinishOpen(f, output_rate, output_bits, output_channels);
  return f;
}

// Goes back to the start of the chosen range, not of the file, and keeps the output format. The
// source is rewound and the read state cleared before the counters are restored from the values
// settled at opening.
extern "C" void SFileReset(SFile* f) {
  if (!f) return;
  input::SFileState* s = SState(f);
  if (f->kind == SFILE_KIND_LIST) input::ListReset(f);
  else if (s->reader) s->reader->Rewind();
  input::ClearReadState(f);
  f->remaining = f->total;
  f->skip = s->skip_at_open;
  f->ended = f->total == 0 ? 1 : 0;
}

extern "C" void SFileClose(SFile* f) {
  if (!f) return;
  input::SFileState* s = SState(f);
  if (s) {
    input::ListClose(f);
    // The reader goes before the program handle is closed, because it may still be reading through
    // that handle.
    s->reader.reset();
    if (s->program_fd >= 0) veld::platform::FileClose(s->program_fd);
    delete s;
  }
  std::memset(f, 0, sizeof *f);
  // The struct came from utilmalloc and the state from new, so each is released by its own
  // counterpart.
  utilfree(f);
}

// Reads the switches into the values SFileOpen takes. Null outputs are passed over, and a null
// line leaves the outputs unchanged.
extern "C" void SFileCommandLine(char* line, int32_t* output_rate, int32_t* output_bits,
                                 int32_t* output_channels, int32_t* start, int32_t* end,
                                 int32_t* track, int32_t* raw_format, uint64_t* raw_offset) {
  if (!line) return;
  if (output_rate) *output_rate = GetSwitchNum(line, 'R', 0);
  if (output_channels) *output_channels = GetSwitchNum(line, 'C', 0);
  if (output_bits) *output_bits = GetSwitchNum(line, 'B', 0);
  if (start) *start = GetSwitchNum(line, 'S', 0);
  if (end) *end = GetSwitchNum(line, 'E', 0);
  if (track) *track = GetSwitchNum(line, 'T', 0);
  const int32_t kind = GetSwitchNum(line, 'Y', 0);
  int32_t code = kind;
  uint64_t offset = 0;
  // Kinds 1 to 5 are combined with a rate from the D switch; other values, including 0 for no raw
  // format, pass through as they are with offset 0.
  if (kind >= 1 && kind <= 5) {
    const int64_t rate = GetSwitchNum(line, 'D', 11025);
    // Builds the code that TryFile unpacks: kind 4 at the default rate gives 3 + 11025 * 8 =
    // 88203, 16-bit stereo.
    code = int32_t(uint32_t(kind - 1) + uint32_t(rate) * 8u);
    offset = uint64_t(uint32_t(GetSwitchNum(line, 'K', 0)));
  }
  if (raw_format) *raw_format = code;
  if (raw_offset) *raw_offset = offset;
}
