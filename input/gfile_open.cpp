// GFileOpen: recognises what a name refers to, opens the matching reader and works out the
// geometry and rates of the frames that will be delivered.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "include/tovutil.h"
#include "input/avi_decode.h"
#include "input/avi_file.h"
#include "input/flic/gfile_flic.h"
#include "input/geometry.h"
#include "input/gfile_internal.h"
#include "input/gfile_tumbler.h"
#include "input/image/picture.h"
#include "input/movie/ds_reader.h"
#include "input/program_movie.h"
#include "input/rla.h"
#include "platform/file.h"
#include "util/alloc.h"
#include "util/paths.h"
#include "util/tovfile.h"
#include "veld/format/veld_movie.h"

namespace input {

// Opens a name as a GFile and prepares it for the frame fetch. GFileOpen packs its arguments and
// calls Open, which makes the record and its state, then hands a single name to OpenReader or a
// list to SumList. OpenReader tries the readers in a fixed order, and the one that accepts stores
// its handle in the state and its size, rate and depth in the record. SumList opens each member
// through Open to add up the frames. Range, geometry and rates are applied last, as they build on
// those values. FreeRecord undoes all of it, also for an open that failed halfway.
GFileState::GFileState() = default;
GFileState::~GFileState() = default;

namespace {

constexpr uint32_t kVeldOpenFlags = 0x08104000u;         // no background reading, alpha, track list
constexpr uint32_t kVeldOpenFromHandle = 0x08B04000u;    // the same from a handle, without prefill
constexpr int kMaxListDepth = 8;                         // lists naming lists
constexpr uint64_t kMaxStillBytes = uint64_t{256} << 20;
constexpr uint64_t kJpegStillLimit = 1500000;
constexpr int32_t kMaxStillSide = 4096;
constexpr int32_t kMaxRawSide = 16384;

// GFileOpen and OpenListMember fill this by position, so the order of the fields must match both
// lists of values.
struct OpenArgs {
  uint32_t flags;
  int32_t in_num, in_den, out_num, out_den;
  int32_t width_code, height_code;
  int32_t x, y, window_width, window_height;
  int32_t first, last;
  TOVMessageCallback message;
};

// The rates a list opens its members with. With an input rate given, every member is taken
// at that rate and delivers its frames as they are; the list converts them to the output rate
// once. (Converting in the members as well would apply the change of rate twice: ten pictures
// taken at 1 a second and delivered at 12 would give 1440 frames.) Without one, each member
// converts from its own rate.
OpenArgs MemberRates(OpenArgs a) {
  // Both halves of the input rate must be given; with either one zero the member converts from its
  // own rate.
  if (a.in_num != 0 && a.in_den != 0) {
    a.out_num = a.in_num;
    a.out_den = a.in_den;
  }
  return a;
}

// The format must take exactly one string. Text that does not fit in the 512 bytes is cut.
void Report(TOVMessageCallback message, int32_t kind, const char* format, const std::string& name) {
  if (!message) return;
  char text[512];
  std::snprintf(text, sizeof text, format, name.c_str());
  message(text, kind);
}

// Only regular files count, so a directory or device with a matching name is passed over.
bool Exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result keeps its dot and is in lower case, so a name ending in .LST compares equal to
// ".lst". A name without an extension gives an empty string.
std::string Extension(const std::string& name) {
  const char* dot = HasExtension(name.c_str());
  if (!dot) return std::string();
  std::string ext(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The name as passed, or with the kind's default extension when it has none.
std::string WithDefault(const std::string& name, const char* ext) {
  return HasExtension(name.c_str()) ? name : name + ext;
}

void SetKind(GFile* g, int32_t kind, const char* kind_name) {
  g->kind = kind;
  std::snprintf(g->kind_name, sizeof g->kind_name, "%s", kind_name);
}

void SetName(GFile* g, const std::string& name) { std::snprintf(g->name, sizeof g->name, "%s", name.c_str()); }

// ---- Readers ---------------------------------------------------------------------------

bool TakeVeld(GFile* g, VeldMovie* movie) {
  GFileState* s = State(g);
  s->veld = movie;
  g->total_frames = int32_t(std::min<uint32_t>(movie->FrameCount, INT32_MAX));
  g->source_width = movie->OutWidth;
  g->source_height = movie->OutHeight;
  g->source_rate_num = int32_t(std::min<uint32_t>(movie->RateNum, INT32_MAX));
  g->source_rate_den = int32_t(std::min<uint32_t>(movie->RateDen, INT32_MAX));
  g->colour_depth = 32;
  g->has_alpha = (movie->EffectiveFlags & VELD_OPEN_WITH_ALPHA) ? 1 : 0;
  // The state has room for eight tracks and further ones are not listed. A movie without
  // descriptions or identifiers gets zeros for them.
  s->veld_track_count = std::min<uint32_t>(movie->TrackCount, 8);
  for (uint32_t i = 0; i < s->veld_track_count; ++i) {
    s->veld_track_descs[i] = movie->TrackDescs ? movie->TrackDescs[i] : 0;
    s->veld_track_ids[i] = movie->TrackIdentifiers ? movie->TrackIdentifiers[i] : 0;
  }
  g->has_sound = movie->TrackCount ? 1 : 0;
  SetKind(g, kKindVeld, "Veld");
  return true;
}

bool TryVeld(GFile* g, const std::string& name) {
  const std::string file = WithDefault(name, ".vel");
  if (!Exists(file)) return false;
  VeldPresetTracks(0, nullptr);
  VeldMovie* movie = VeldOpen(file.c_str(), kVeldOpenFlags);
  if (!movie) return false;
  SetName(g, file);
  return TakeVeld(g, movie);
}

// A movie appended to a player program: a Windows program's string table, or the settings
// block of one of our own player copies.
bool TryProgram(GFile* g, const std::string& name) {
  const std::string ext = Extension(name);
  if (!Exists(name)) return false;
  uint64_t offset = 0;
  {
    std::unique_ptr<ByteSource> src = OpenFileSource(name);
    if (!src) return false;
    // Starting from zeros, a file shorter than four bytes cannot match the ELF mark below.
    uint8_t magic[4] = {};
    src->ReadAt(0, magic, 4);
    bool found = false;
    // For .exe and .scr the extension alone decides where to look; other names must start with the
    // ELF mark. An offset at or past the end of the file is refused.
    if (ext == ".exe" || ext == ".scr")
      found = PeStringTableOffset(src.get(), &offset);
    else if (std::memcmp(magic, "\x7f" "ELF", 4) == 0)
      found = PlayerSettingsOffset(src.get(), &offset);
    if (!found || offset >= src->Size()) return false;
  }
  const int fd = veld::platform::FileOpen(name.c_str(), veld::platform::FileAccess::kRead,
                                    veld::platform::FileDisposition::kOpenExisting, veld::platform::FileShare::kRead);
  if (fd == veld::platform::kInvalidFile) return false;
  // Both movie readers are given an open handle and not a name, so the handle must stand at the
  // start of the movie first.
  if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) {
    veld::platform::FileClose(fd);
    return false;
  }
  if (TryTumblerHandle(g, fd)) {
    // The handle passes to the state only once a reader has taken it. Until then each failing path
    // has to close it here, as FreeRecord would not know of it.
    State(g)->program_fd = fd;
    State(g)->movie_offset = offset;
    SetName(g, name);
    return true;
  }
  // The Tumbler attempt may have moved the position, so it is set again before the Veld reader
  // tries the same handle.
  if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) {
    veld::platform::FileClose(fd);
    return false;
  }
  VeldPresetTracks(0, nullptr);
  VeldMovie* movie = VeldOpen(VELD_FD_SOURCE(fd), kVeldOpenFromHandle);
  if (!movie) {
    veld::platform::FileClose(fd);
    return false;
  }
  State(g)->program_fd = fd;
  State(g)->movie_offset = offset;
  SetName(g, name);
  return TakeVeld(g, movie);
}

bool TryRla(GFile* g, const std::string& name) {
  const std::string file = WithDefault(name, ".rla");
  if (!Exists(file)) return false;
  auto info = std::make_unique<RlaInfo>();
  if (!ReadRlaFile(file, info.get())) return false;
  // The panels lie side by side in one frame: two panels of 320 columns give a width of 640, the
  // same width ReadRla produces.
  g->source_width = info->width * info->panels;
  g->source_height = info->height;
  g->colour_depth = 32;
  g->has_alpha = 1;
  g->has_sound = 0;
  g->total_frames = 1;
  // A still has no rate of its own, so it counts as one frame at 15 a second, as in TakeStill.
  g->source_rate_num = 15;
  g->source_rate_den = 1;
  State(g)->rla = std::move(info);
  SetName(g, file);
  SetKind(g, kKindRla, "RLA still image");
  return true;
}

// TGA and TIFF have no magic here: TGA has no signature, and TIFF starts in one of two ways, so
// StillInfo checks both apart.
struct StillKind {
  PictureFormat format;
  int32_t kind;
  const char* kind_name;
  const char* extension;
  const char* magic;   // the bytes the file starts with (null: none)
  size_t magic_length;
};

const StillKind kBmp{PictureFormat::kBmp, kKindBmp, "BMP still image", ".bmp", "BM", 2};
const StillKind kPcx{PictureFormat::kPcx, kKindPcx, "PCX still image", ".pcx", "\x0A", 1};
const StillKind kTga{PictureFormat::kTga, kKindTga, "TGA still image", ".tga", nullptr, 0};
const StillKind kGif{PictureFormat::kGif, kKindGif, "GIF still image", ".gif", "GIF8", 4};
const StillKind kTiff{PictureFormat::kTiff, kKindTiff, "TIF still image", ".tif", nullptr, 0};
const StillKind kJpeg{PictureFormat::kJpeg, kKindJpeg, "JPEG still image", ".jpg", "\xFF\xD8", 2};
const StillKind kPng{PictureFormat::kPng, kKindPng, "PNG still image", ".png", "\x89PNG", 4};

// Reads the information of a still image; the file is read whole only once its first
// bytes look right.
bool StillInfo(const StillKind& k, const std::string& file, PictureInfo* info) {
  if (!Exists(file)) return false;
  const uint64_t size = tovfilesize(file.c_str());
  std::vector<uint8_t> head = ReadFileStart(file, 64);
  if (k.magic && (head.size() < k.magic_length || std::memcmp(head.data(), k.magic, k.magic_length) != 0))
    return false;
  // The number 42 is stored in the file's own byte order: it follows directly after "II", and
  // comes one byte later after "MM".
  if (k.format == PictureFormat::kTiff &&
      (head.size() < 4 || !((head[0] == 'I' && head[1] == 'I' && head[2] == 42) || (head[0] == 'M' && head[1] == 'M' && head[3] == 42))))
    return false;
  std::vector<uint8_t> bytes;
  if (k.format == PictureFormat::kTga || k.format == PictureFormat::kPcx || k.format == PictureFormat::kBmp) {
    // The header decides; the pixels are the frame fetch's.
    bytes = ReadFileStart(file, 4096);
    if (k.format == PictureFormat::kTga) {
      // Header-only probe: also make sure the file can hold the pixels it claims, as TGA has
      // no signature to tell it from other data.
      if (!TgaInfo(bytes.data(), bytes.size(), info, nullptr)) return false;
      // The length of run-length coded pixels cannot be worked out from the header, so such a file
      // passes without the size check.
      const bool rle = bytes[2] & 8;
      // For 640 x 480 pixels of 24 bits the file must have at least 18 + 921600 = 921618 bytes.
      // Odd depths round up, so 15 bits take 2 bytes. An image ID or colour map is not counted,
      // which makes this a lower bound.
      const uint64_t need = 18 + uint64_t(info->width) * info->height * ((bytes[16] + 7) / 8);
      return rle || size >= need;
    }
  } else {
    // The remaining formats are read whole for their information, so files over 256 MiB are
    // refused before the read.
    if (size > kMaxStillBytes) return false;
    bytes = ReadWholeFile(file, kMaxStillBytes);
  }
  std::string error;
  return ReadPictureInfo(k.format, bytes.data(), bytes.size(), info, &error);
}

bool TakeStill(GFile* g, const StillKind& k, const std::string& file, const PictureInfo& info) {
  g->source_width = info.width;
  g->source_height = info.height;
  // Depths below 8 are counted as 8, so a 4-bit picture is treated as a palette picture; the rest
  // count as 24.
  g->colour_depth = info.bits <= 8 ? 8 : 24;
  g->total_frames = 1;
  g->source_rate_num = 15;
  g->source_rate_den = 1;
  GFileState* s = State(g);
  s->picture_format = int32_t(k.format);
  // TGA of 24 colour bits with 8 alpha bits, and 24-bit TIFF with an extra alpha sample,
  // are read by the alpha-aware loaders.
  if ((k.format == PictureFormat::kTga && info.bits == 24 && info.alpha_bits == 8) ||
      (k.format == PictureFormat::kTiff && info.bits == 24 && info.alpha_bits > 0)) {
    // has_alpha tells the caller that alpha exists. The loader flag makes ReadStill ask for it,
    // and then only if the open was told to keep alpha.
    g->has_alpha = 1;
    s->picture_alpha_loader = 1;
  }
  SetName(g, file);
  SetKind(g, k.kind, k.kind_name);
  return true;
}

// A picture over these limits is not an error: the false return lets OpenReader go on to the
// readers after it.
bool TryStill(GFile* g, const StillKind& k, const std::string& name) {
  const std::string file = WithDefault(name, k.extension);
  PictureInfo info;
  if (!StillInfo(k, file, &info)) return false;
  switch (k.format) {
    case PictureFormat::kBmp:
    case PictureFormat::kPcx:
    case PictureFormat::kPng:
      if (info.width > kMaxStillSide || info.height > kMaxStillSide) return false;
      break;
    case PictureFormat::kTga:
      if (info.width < 1 || info.height < 1 || info.width > kMaxStillSide || info.height > kMaxStillSide) return false;
      break;
    case PictureFormat::kGif:
      // Only a GIF holding a single picture is taken as a still.
      if (info.pictures != 1) return false;
      break;
    case PictureFormat::kTiff:
      if (info.bits_per_sample < 2 || info.bits_per_sample > 15) return false;
      break;
    case PictureFormat::kJpeg: {
      const std::string ext = Extension(file);
      // A JPEG of 1500000 bytes or more, or one named .mov or .qt, is left for the QuickTime
      // reader, which OpenReader tries next.
      if (info.width < 1 || info.height < 1 || info.width > kMaxStillSide || info.height > kMaxStillSide ||
          tovfilesize(file.c_str()) >= kJpegStillLimit || ext == ".mov" || ext == ".qt")
        return false;
      break;
    }
  }
  return TakeStill(g, k, file, info);
}

bool TryAvi(GFile* g, const std::string& file) {
  std::string error;
  std::unique_ptr<AviFile> avi = AviFile::Open(OpenFileSource(file), &error);
  if (!avi) return false;
  auto decoder = std::make_unique<AviDecoder>();
  // The record is not touched until the first frame has decoded, so a file that fails anywhere
  // before that leaves it clean for the next reader.
  if (!decoder->Init(avi->Video().format, &error)) return false;
  // The first frame is decompressed once: its size and bit count describe the source. The
  // palette changes that come before it are applied first.
  auto frame = std::make_unique<Picture>();
  std::vector<uint8_t> bytes, change;
  for (uint32_t p = 0; p < avi->Frame(0).palette_changes; ++p)
    if (avi->ReadPaletteChange(p, &change)) decoder->ChangePalette(change.data(), change.size());
  if (!avi->ReadFrame(0, &bytes) || !decoder->Decode(bytes.data(), bytes.size(), frame.get())) return false;

  const AviVideoStream& v = avi->Video();
  g->total_frames = int32_t(std::min<uint32_t>(avi->FrameCount(), INT32_MAX));
  g->source_rate_num = int32_t(std::min<uint32_t>(v.rate, INT32_MAX));
  g->source_rate_den = int32_t(std::min<uint32_t>(v.scale, INT32_MAX));
  g->source_width = decoder->Width();
  g->source_height = decoder->Height();
  g->colour_depth = decoder->BitCount();
  GFileState* s = State(g);
  // The changes before frame 0 went to this decoder already, so DecodeAvi must start after them.
  // This goes with avi_next starting at 1: the two describe the same decoder.
  s->avi_change_next = avi->Frame(0).palette_changes;
  const AviSoundStream& a = avi->Sound();
  if (a.present) {
    g->has_sound = 1;
    // A 16-byte format block holds the channel count at offset 2 and the bits per sample at offset
    // 14. Sound of 441000 samples with 16 bits and 2 channels is 1764000 bytes; over 300 frames
    // that adds 5880 to each frame's reported size.
    if (a.format.size() == 16 && avi->FrameCount()) {
      const uint64_t channels = picture_detail::Le16(a.format.data() + 2);
      const uint64_t bits = picture_detail::Le16(a.format.data() + 14);
      s->avi_sound_bytes_per_frame = uint32_t(std::min<uint64_t>(
          uint64_t(a.length) * bits * channels / 8 / avi->FrameCount(), UINT32_MAX));
    }
  }
  // Moved into the state only now, because the lines above still read from these objects.
  s->avi = std::move(avi);
  s->avi_decoder = std::move(decoder);
  s->avi_frame = std::move(frame);
  SetName(g, file);
  SetKind(g, kKindAvi, "AVI");
  return true;
}

// The platform movie readers: WebM / Matroska, and QuickTime / MP4. Both readers' records
// give the frame count, rate, size and depth under the same names.
template <class Reader>
void TakeMovie(GFile* g, const Reader& r, int32_t has_sound, int32_t has_alpha, const std::string& file,
               int32_t kind, const char* kind_name) {
  g->total_frames = r.frame_count;
  g->source_rate_num = r.rate_num;
  g->source_rate_den = r.rate_den;
  g->source_width = r.width;
  g->source_height = r.height;
  g->colour_depth = r.bits;
  g->has_sound = has_sound;
  g->has_alpha = has_alpha;
  SetName(g, file);
  SetKind(g, kind, kind_name);
}

// Unlike most of the others, this one neither adds an extension nor checks for the file;
// OpenReader does both before calling it.
bool TryDirectShow(GFile* g, const std::string& file) {
  DSVideoReader* r = DSFileOpen(file.c_str());
  if (!r) return false;
  State(g)->ds = r;
  TakeMovie(g, *r, r->has_audio, r->has_alpha, file, kKindDirectShow, "WebM");
  return true;
}

bool TryQuickTime(GFile* g, const std::string& name, const OpenArgs& a) {
  const std::string file = WithDefault(name, ".mov");
  if (!Exists(file)) return false;
  // The reader is also given the caller's input rate and the message callback. Its source_32bit
  // field serves as the alpha flag.
  QTFile* q = QTFileOpen(file.c_str(), a.in_num, a.in_den, a.message);
  if (!q) return false;
  State(g)->qt = q;
  TakeMovie(g, *q, q->has_sound, q->source_32bit, file, kKindQuickTime, "QuickTime");
  return true;
}

bool TryRaw(GFile* g, const std::string& name) {
  if (!Exists(name)) return false;
  TOVFile* f = TOVFileOpen(16384, name.c_str(), TOVFILE_MODE_READ);
  if (!f) return false;
  uint8_t head[20];
  // The 20-byte header is the mark followed by four 32-bit values: frame count, width, height and
  // a rate code. Reading it leaves the file at the first frame's tag, where ReadRaw starts.
  if (TOVFileGetNB(f, head, 20) != 20 || std::memcmp(head, "RAWB", 4) != 0) {
    TOVFileClose(f);
    return false;
  }
  const uint32_t count = picture_detail::Le32(head + 4);
  const int32_t w = int32_t(picture_detail::Le32(head + 8)), h = int32_t(picture_detail::Le32(head + 12));
  // Held in 64 bits so that the most negative 32-bit code can be negated below without overflow.
  const int64_t code = int32_t(picture_detail::Le32(head + 16));
  if (count == 0 || w < 1 || h < 1 || w > kMaxRawSide || h > kMaxRawSide) {
    TOVFileClose(f);
    return false;
  }
  // Frames the file does not hold are not promised: each frame takes at least its tag and
  // width x height pixel bytes (rows are not padded in the file).
  const uint64_t frame_bytes = uint64_t(w) * uint64_t(h) + 4;
  // A frame of 320 x 200 takes 64004 bytes, so a file of 640060 bytes holds 10 however many its
  // header claims. The 20 header bytes were read above, so the subtraction cannot wrap.
  const uint64_t held = (TOVFileSize(f) - 20) / frame_bytes;
  g->total_frames = int32_t(std::min<uint64_t>({count, held, uint64_t(INT32_MAX)}));
  if (g->total_frames == 0) {
    TOVFileClose(f);
    return false;
  }
  g->source_width = w;
  g->source_height = h;
  g->colour_depth = 8;
  // A positive code is hundred-thousandths of a second per frame and a negative one thousandths:
  // 4000 and -40 both mean 25 frames a second. Code 0 leaves the rate at the zeros the record
  // began with.
  if (code > 0) {
    g->source_rate_num = 100000;
    g->source_rate_den = int32_t(code);
  } else if (code < 0) {
    g->source_rate_num = 1000;
    g->source_rate_den = int32_t(std::min<int64_t>(-code, INT32_MAX));
  }
  State(g)->raw_file = f;
  SetName(g, name);
  SetKind(g, kKindRaw, "");
  return true;
}

// The check needs "RIFF" at the start and "WAVE" at byte 8, because other kinds of file, AVI among
// them, begin with "RIFF" too.
bool IsWave(const std::string& name) {
  std::vector<uint8_t> head = ReadFileStart(WithDefault(name, ".wav"), 12);
  return head.size() == 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

// A sound-only source: tiny black frames at 15 per second for as long as the sound lasts.
bool TrySoundOnly(GFile* g, const std::string& name) {
  SFile* sound = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!sound) return false;
  const uint64_t per_second = uint64_t(sound->source_rate) * uint64_t(sound->source_frame_size);
  // Ten seconds of 44100 Hz sound with 4-byte frames is 1764000 bytes at 176400 a second, so 150 +
  // 1 = 151 frames; the extra one covers a part frame at the end.
  const uint64_t frames = per_second ? sound->total * 15 / per_second + 1 : 1;
  SetKind(g, kKindSoundOnly, "Sound-only");
  // Copied before SFileClose, as the name belongs to the sound record. The sound is opened here
  // only to measure it.
  SetName(g, sound->name);
  g->total_frames = int32_t(std::min<uint64_t>(frames, INT32_MAX));
  g->source_width = g->source_height = 4;
  g->source_rate_num = 15;
  g->source_rate_den = 1;
  g->colour_depth = 8;
  g->has_sound = 1;
  SFileClose(sound);
  return true;
}

// The readers in their order; true when one of them took the name.
bool OpenReader(GFile* g, const std::string& name, const OpenArgs& a) {
  const std::string ext = Extension(name);
  const bool has_ext = !ext.empty();
  // A wave file goes straight to the sound reader, so no picture or movie reader gets to try it.
  if (IsWave(name)) return TrySoundOnly(g, name) || TryRaw(g, name);
  if (TryFlic(g, name)) return true;
  if (TryTumbler(g, name)) return true;
  if (TryVeld(g, name)) return true;
  if (TryProgram(g, name)) return true;
  if (TryRla(g, name)) return true;
  // These run before the movie pass. TGA has no signature to refuse by, so the readers placed
  // ahead of it get the first chance at a name.
  if (TryStill(g, kBmp, name) || TryStill(g, kPcx, name) || TryStill(g, kTga, name) || TryStill(g, kGif, name))
    return true;
  // The movie pass, twice for names that only the movie readers of the second pass may take.
  const bool movie_ext = ext == ".mov" || ext == ".qt";
  // A .mov or .qt name skips the WebM and AVI readers in the first pass so that QuickTime comes
  // first, and returns to them in the second. Other names have one pass with WebM and AVI ahead of
  // TIFF, JPEG and QuickTime; .jpg and .jpeg skip the WebM and AVI part.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !movie_ext) break;
    if (ext != ".jpg" && ext != ".jpeg" && !(movie_ext && pass == 0)) {
      const std::string avi = WithDefault(name, ".avi");
      if (Exists(avi)) {
        if (TryDirectShow(g, avi) || TryAvi(g, avi)) return true;
      } else if (!has_ext) {
        if (pass == 0 && TryQuickTime(g, name, a)) return true;  // straight on to QuickTime
        continue;
      }
      if (pass == 1) break;
    }
    if (pass == 0 && (TryStill(g, kTiff, name) || TryStill(g, kJpeg, name))) return true;
    if (pass == 0 && TryQuickTime(g, name, a)) return true;
  }
  // PNG comes after the movie pass, and sound and raw files are tried last.
  if (TryStill(g, kPng, name)) return true;
  return TrySoundOnly(g, name) || TryRaw(g, name);
}

void FreeRecord(GFile* g);

GFile* Open(const char* name_arg, const OpenArgs& a, const int32_t palette[6], const char* palette_file,
            const char* status_text, int depth);

// Walks the members of a list once for their sizes and rates.
bool SumList(GFile* g, const OpenArgs& a, int depth) {
  GFileState* s = State(g);
  SetKind(g, kKindList, "List");
  SequenceMember m;
  bool first_member = true;
  int64_t frames = 0, line_frames = 0;
  uint64_t bytes = 0, line_bytes = 0;
  // These are the interval, first, size, kept, mode and filter mode in the order Open reads them.
  // Filter mode 2 keeps Process from dithering the members. OpenListMember must use the same
  // values.
  const int32_t member_palette[6] = {65536, 0, 256, 0, 0, 2};
  while (s->sequence.Next(&m)) {
    Report(a.message, TOV_MSG_STATUS, "Opening %s...", m.name);
    OpenArgs ma = MemberRates(a);
    ma.flags = g->flags;
    // A zero window asks for the member's whole scaled picture; the list cuts its own window from
    // that in ViewOf.
    ma.x = ma.y = ma.window_width = ma.window_height = 0;
    ma.first = m.first;
    ma.last = m.last;
    GFile* member = Open(m.name.c_str(), ma, member_palette, nullptr, "", depth + 1);
    if (!member) return false;
    g->colour_depth = std::max(g->colour_depth, member->colour_depth);
    // The list is as large as its largest member in each direction, while its rate comes from the
    // first member alone.
    g->source_width = std::max(g->source_width, member->scaled_width);
    g->source_height = std::max(g->source_height, member->scaled_height);
    if (first_member) {
      g->source_rate_num = member->output_rate_num;
      g->source_rate_den = member->output_rate_den;
      first_member = false;
    }
    g->has_sound |= member->has_sound;
    g->has_alpha |= member->has_alpha;
    // A line repeated with /L gives the same members each time: they are opened once and
    // counted as often as the line is repeated.
    line_frames += member->output_frame_count;
    line_bytes += member->file_size;
    frames += member->output_frame_count;
    bytes += member->file_size;
    const int32_t again = s->sequence.PendingRepeats();
    s->sequence.TakeRepeats(again);
    frames += line_frames * again;
    // The product is formed in 128 bits and capped, so a large repeat count cannot wrap the total.
    bytes = uint64_t(std::min<unsigned __int128>((unsigned __int128)line_bytes * uint64_t(again) + bytes, UINT64_MAX));
    if (s->sequence.LineDone()) {
      line_frames = 0;
      line_bytes = 0;
    }
    // Freed straight away, so the walk holds one member open at a time however long the list is.
    FreeRecord(member);
    // Stop counting where the frame count no longer fits.
    if (frames > INT32_MAX) frames = INT32_MAX;
  }
  if (frames == 0) {
    Report(a.message, TOV_MSG_ERROR, "%s", "No files in the list file.");
    return false;
  }
  g->total_frames = int32_t(frames);
  g->file_size = bytes;
  g->flags &= ~(kFlagFirstField | kFlagSecondField | kFlagBlendFields);
  s->field_option = 0;
  // The walk used up the sequence; the frame fetch has to begin at the first name again.
  s->sequence.Rewind();
  return true;
}

GFile* Open(const char* name_arg, const OpenArgs& a, const int32_t palette[6], const char* palette_file,
            const char* status_text, int depth) {
  // The record is a plain zeroed block from utilmalloc, while the state has C++ members and needs
  // new and delete. FreeRecord releases each in its own way.
  void* block = utilmalloc(sizeof(GFile));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(GFile));
  GFile* g = static_cast<GFile*>(block);
  GFileState* s = new (std::nothrow) GFileState;
  if (!s) {
    utilfree(block);
    return nullptr;
  }
  // Set before anything can fail, since FreeRecord finds the open readers through it.
  g->state = s;
  g->message = a.message;
  g->flags = NormaliseFlags(a.flags);
  g->true_colour = (a.flags & kFlagPixelFormat) == 0 ? 1 : 0;
  g->keep_alpha = (a.flags & kFlagKeepAlpha) ? 1 : 0;
  s->field_option = FieldOption(a.flags);
  s->palette_interval = palette[0] ? palette[0] : 65536;
  s->palette_first = palette[1];
  // At most half of the palette, rounded up, may be kept: size 256 with 200 kept gives a limit of
  // 128, so 128 are kept and 128 are left to build. The sum is done in 64 bits so that the largest
  // size does not overflow.
  const int32_t kept_limit = int32_t((int64_t(palette[2]) + 1) / 2);
  s->palette_kept = std::min(palette[3], kept_limit);
  s->palette_size = palette[2] - s->palette_kept;
  s->palette_mode = palette[4];
  s->filter_mode = palette[5];
  if (palette_file && *palette_file) s->palette_file = palette_file;

  const std::string name = name_arg ? name_arg : "";
  auto fail = [&]() {
    Report(a.message, TOV_MSG_ERROR, "Error opening: %s", name);
    FreeRecord(g);
    return nullptr;
  };
  // Names the record cannot hold are refused rather than cut.
  if (name.empty() || name.size() >= sizeof g->name) return fail();
  SetName(g, name);

  bool list = false;
  // A question mark marks a numbered name and is checked before the extension, so such a name is a
  // sequence even if it ends in .lst.
  if (name.find('?') != std::string::npos) {
    s->sequence.Start(nullptr, name);
    list = true;
  } else if (Extension(name) == ".lst") {
    // The state holds the file open, because the names are read from it again during the frame
    // fetch.
    s->list_file = TOVFileOpen(4096, name.c_str(), TOVFILE_MODE_READ);
    if (!s->list_file) return fail();
    s->sequence.Start(s->list_file, name);
    list = true;
  }
  if (list) {
    // The outermost list has depth 0 and depth 8 is refused, so a list that names itself comes to
    // an end. SumList or the failing member has already reported its own error; only the depth
    // limit still needs a message.
    if (depth >= kMaxListDepth || !SumList(g, a, depth)) {
      if (depth >= kMaxListDepth) Report(a.message, TOV_MSG_ERROR, "Error opening: %s", name);
      FreeRecord(g);
      return nullptr;
    }
  } else {
    // A name with an extension must exist as given. One without goes on to the readers, which add
    // their default extensions.
    if (HasExtension(name.c_str()) && !Exists(name)) return fail();
    if (!OpenReader(g, name, a)) return fail();
    // Measured by the name the reader stored, which may have gained an extension.
    g->file_size = tovfilesize(g->name);
  }

  // Kept because list members are opened again during the frame fetch, when the caller's arguments
  // are gone.
  s->open_flags = a.flags;
  s->open_in_num = a.in_num;
  s->open_in_den = a.in_den;
  s->open_out_num = a.out_num;
  s->open_out_den = a.out_den;
  s->open_width_code = a.width_code;
  s->open_height_code = a.height_code;
  s->open_x = a.x;
  s->open_y = a.y;
  s->open_window_width = a.window_width;
  s->open_window_height = a.window_height;
  s->list_depth = depth;
  ApplyRange(g, a.first, a.last);
  // A list passes no size codes of its own: its members were opened with them, so scaling here
  // would apply them twice.
  ApplyGeometry(g, a.flags, list ? 0 : a.width_code, list ? 0 : a.height_code, a.x, a.y, a.window_width, a.window_height);
  ApplyRates(g, a.in_num, a.in_den, a.out_num, a.out_den);
  std::snprintf(s->status_text, sizeof s->status_text, "%s", status_text ? status_text : "Processing");
  return g;
}

// Handles a record at any stage of opening, as each reader is closed only if it was set, and
// accepts null.
void FreeRecord(GFile* g) {
  if (!g) return;
  GFileState* s = State(g);
  if (s) {
    if (s->veld) VeldClose(s->veld);
    CloseTumbler(s);
    // The handle goes after the movie readers, because a movie inside a program reads through it.
    if (s->program_fd >= 0) veld::platform::FileClose(s->program_fd);
    if (s->raw_file) TOVFileClose(s->raw_file);
    CloseFlic(g);
    if (s->qt) QTFileClose(s->qt);
    if (s->ds) DSFileClose(s->ds);
    // A member may itself be a list, so this goes down through as many levels as are open.
    if (s->member) FreeRecord(s->member);
    if (s->list_file) TOVFileClose(s->list_file);
    delete s;
  }
  if (g->frame_buffer) utilfree(g->frame_buffer);
  utilfree(g);
}

}  // namespace

// Opens the member just as SumList did, with the same rates, size codes and zero window. The
// list's frame count rests on the counts found there, so a change to one has to be made in the
// other.
GFile* OpenListMember(GFile* list, const SequenceMember& m) {
  const GFileState* s = State(list);
  OpenArgs ma = MemberRates({s->open_flags, s->open_in_num, s->open_in_den, s->open_out_num, s->open_out_den,
                             s->open_width_code, s->open_height_code, 0, 0, 0, 0, m.first, m.last, list->message});
  ma.flags = list->flags;
  const int32_t member_palette[6] = {65536, 0, 256, 0, 0, 2};
  Report(list->message, TOV_MSG_STATUS, "Opening %s...", m.name);
  return Open(m.name.c_str(), ma, member_palette, nullptr, "", s->list_depth + 1);
}

void FreeGFile(GFile* g) { FreeRecord(g); }

}  // namespace input

extern "C" {

GFile* GFileOpen(const char* name, uint32_t flags, int32_t input_rate_num, int32_t input_rate_den,
                 int32_t output_rate_num, int32_t output_rate_den, int32_t width_code, int32_t height_code,
                 int32_t window_x, int32_t window_y, int32_t window_width, int32_t window_height,
                 int32_t first_frame, int32_t last_frame, int32_t palette_interval, int32_t palette_first,
                 int32_t palette_size, int32_t palette_kept, int32_t palette_mode, int32_t filter_mode,
                 const char* palette_file, const char* status_text, TOVMessageCallback message) {
  const input::OpenArgs a{flags,        input_rate_num, input_rate_den, output_rate_num, output_rate_den,
                          width_code,   height_code,    window_x,       window_y,        window_width,
                          window_height, first_frame,   last_frame,     message};
  // The order is the one Open unpacks, with the filter mode last.
  const int32_t palette[6] = {palette_interval, palette_first, palette_size, palette_kept, palette_mode, filter_mode};
  return input::Open(name, a, palette, palette_file, status_text, 0);
}

void GFileClose(GFile* file) { input::FreeRecord(file); }

// These two entry points do nothing, so calling them or leaving them out makes no difference.
void TOVAVIInit(void) {}
void TOVVICInit(void) {}

}
