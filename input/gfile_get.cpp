// GFileGet and GFileReset: reads source frames at the output rate, runs each through the
// processing stages and converts the window of the result into the record's frame buffer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "input/avi_decode.h"
#include "input/avi_file.h"
#include "input/flic/gfile_flic.h"
#include "input/geometry.h"
#include "input/gfile_internal.h"
#include "input/gfile_tumbler.h"
#include "input/image/picture.h"
#include "input/movie/ds_reader.h"
#include "input/rla.h"
#include "util/alloc.h"
#include "util/tovfile.h"
#include "veld/convert/veld_convert.h"
#include "veld/format/veld_movie.h"
#include "veld/seek/veld_seek.h"
#include "veld/timing/timing.h"

namespace input {
namespace {

// Turns an open GFile into finished output frames, one per call. GFileGet sends the progress line
// and calls FetchFrame, where ReadForOutput reads source frames up to the one now due, and the
// window is then copied out and counted. ReadOne picks the reader by kind and Process scales and
// filters the result; a list instead takes frames its members have already processed this way. The
// parts meet in GFileState: readers fill source and working_depth, Process sets current, and
// ViewOf reads it. A failed read sets current_black, so a black frame is delivered instead.
constexpr uint64_t kMaxStillBytes = uint64_t{256} << 20;

// The callback's answer is dropped here, so these messages cannot stop a fetch; only the progress
// line in GFileGet can. Without a callback the message is lost silently.
void Send(GFile* g, int32_t kind, const char* text) {
  if (g->message) g->message(text, kind);
}

// ---- Reader faults ----------------------------------------------------------------------

enum class FaultPlace { kAvi, kVeld, kVeldSkip, kRla, kOther, kTumbler, kQuickTime, kDirectShow, kCount };

// One-shot flags: each place's fault message is shown once per process (a Veld movie has two
// places, skipping before the range and reading, with the same text).
bool g_fault_shown[int(FaultPlace::kCount)] = {};

// The long warning appears once per place for the whole process, not per file: a second damaged
// AVI gives only the short status line, which is sent for each fault.
void ReportFault(GFile* g, FaultPlace place) {
  static const char* const kText[] = {
      "The AVI reader crashed while reading this AVI file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt "
      "to work around the crash.",
      "Crashed while reading this Veld file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work around "
      "the crash.",
      "Crashed while reading this Veld file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work around "
      "the crash.",
      "Crashed while reading this RLA file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work around "
      "the crash.",
      "Crashed while reading this file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work around the "
      "crash.",
      "Crashed while reading this Tumbler file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work "
      "around the crash.",
      "The QuickTime reader crashed while reading this file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work "
      "around the crash.",
      "The WebM reader crashed while reading this file (possibly corrupted)!!\n\nThe TOV Video Tools will attempt to work "
      "around the crash.",
  };
  // kText is indexed by FaultPlace, so a new place needs its text at the same position. This check
  // catches a missing entry but not a wrong order.
  static_assert(sizeof kText / sizeof kText[0] == size_t(FaultPlace::kCount));
  bool& shown = g_fault_shown[int(place)];
  if (!shown) {
    shown = true;
    Send(g, TOV_MSG_WARNING, kText[int(place)]);
  }
  Send(g, TOV_MSG_STATUS, "Crash while reading input file...");
}

// ---- Source pixels to 32 bits -----------------------------------------------------------

void FromPicture(const Picture& pic, bool with_alpha, Frame32* out, uint8_t source_palette[256][3],
                 Frame8* index = nullptr) {
  // The size is set before the length checks below, so a picture holding fewer pixels than it
  // claims still leaves a frame of the claimed size.
  out->Resize(pic.width, pic.height);
  const size_t count = size_t(pic.width) * size_t(pic.height);
  // The alpha plane is used only when it covers the whole picture; a shorter one would be read
  // past its end in the loops below.
  const bool alpha = with_alpha && pic.alpha.size() >= count;
  if (pic.depth == 8) {
    std::memcpy(source_palette, pic.palette, sizeof pic.palette);
    // Indices are kept only for 8-bit pictures. For deeper ones the index frame stays at the zero
    // size ReadOne gave it, which marks that there are none.
    if (index) index->Resize(pic.width, pic.height);
    if (pic.pixels.size() < count) return;
    if (index) std::memcpy(index->pixels.data(), pic.pixels.data(), count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* c = pic.palette[pic.pixels[i]];
      // The first palette byte goes to bits 16 to 23 and alpha to the top byte: entry 255, 128, 0
      // with alpha 64 becomes 0x40FF8000.
      out->pixels[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2] | (alpha ? uint32_t(pic.alpha[i]) << 24 : 0);
    }
  } else {
    if (pic.pixels.size() < count * 3) return;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* c = &pic.pixels[i * 3];
      out->pixels[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2] | (alpha ? uint32_t(pic.alpha[i]) << 24 : 0);
    }
  }
}

// ---- Readers: each returns false when the source data is damaged ------------------------

bool ReadStill(GFile* g) {
  GFileState* s = State(g);
  // The file is loaded on the first read only and the picture stays in the state, also across
  // GFileReset. A failed load leaves it null, so the next read tries the file again.
  if (!s->picture) {
    std::vector<uint8_t> bytes = ReadWholeFile(g->name, kMaxStillBytes);
    auto pic = std::make_unique<Picture>();
    std::string error;
    const bool want_alpha = s->picture_alpha_loader && g->keep_alpha;
    if (bytes.empty() || !LoadPicture(PictureFormat(s->picture_format), bytes.data(), bytes.size(), want_alpha,
                                      pic.get(), &error))
      return false;
    s->picture = std::move(pic);
  }
  const bool alpha = s->picture_alpha_loader && g->keep_alpha && !s->picture->alpha.empty();
  FromPicture(*s->picture, alpha, &s->source, g->source_palette, &s->source_index);
  // Depth 32 is what lets Deliver pass the top byte on, so it is set only when alpha was really
  // taken; otherwise the picture's own depth stands.
  s->working_depth = alpha ? 32 : s->picture->depth;
  g->frame_data_size = uint32_t(std::min<uint64_t>(g->file_size, UINT32_MAX));
  return true;
}

bool DecodeAvi(GFileState* s, uint32_t index) {
  AviFile& avi = *s->avi;
  std::vector<uint8_t> change;
  const AviFrameEntry& e = avi.Frame(index);
  // Frames are decoded in order, so the palette changes are taken in order too; a frame's
  // count is of all the changes before it, so only those not yet applied are taken.
  for (; s->avi_change_next < e.palette_changes; ++s->avi_change_next)
    if (avi.ReadPaletteChange(s->avi_change_next, &change)) s->avi_decoder->ChangePalette(change.data(), change.size());
  // A frame whose bytes cannot be read returns before the decoder runs, so avi_frame still holds
  // the picture decoded before it.
  if (!avi.ReadFrame(index, &s->avi_bytes)) return false;
  return s->avi_decoder->Decode(s->avi_bytes.data(), s->avi_bytes.size(), s->avi_frame.get());
}

bool ReadAvi(GFile* g) {
  GFileState* s = State(g);
  // ReadOne has already counted this read, hence the minus one: with first_frame 10 the first call
  // has frames_read 1 and wants frame 10.
  const uint32_t target = uint32_t(g->first_frame + g->frames_read - 1);
  if (target >= s->avi->FrameCount()) return false;
  // When target + 1 equals avi_next the wanted frame is the one last decoded and the loop below
  // does nothing. That is how frame 0 comes from the open, which decoded it and left avi_next at
  // 1. Only a smaller target, as after GFileReset, needs the restart.
  if (target + 1 < s->avi_next) {
    // Going back: decode again from the first frame, whose decoder state is fresh.
    std::string error;
    s->avi_decoder = std::make_unique<AviDecoder>();
    if (!s->avi_decoder->Init(s->avi->Video().format, &error)) return false;
    s->avi_next = 0;
    s->avi_change_next = 0;
  }
  bool ok = true;
  while (s->avi_next <= target) {
    // Each pass overwrites ok, so only the target frame's own result counts; a damaged frame on
    // the way there does not fail the read. avi_next moves on even after a failure, so a bad frame
    // is not decoded again.
    ok = DecodeAvi(s, s->avi_next);
    ++s->avi_next;
  }
  if (!ok) return false;
  FromPicture(*s->avi_frame, false, &s->source, g->source_palette, &s->source_index);
  s->working_depth = s->avi_decoder->BitCount();
  g->frame_data_size = s->avi->Frame(target).size + s->avi_sound_bytes_per_frame;
  return true;
}

// A movie reader's 32-bit frame (rows `step` bytes apart) as the source frame.
void FromMovieFrame(GFile* g, const uint8_t* pixels, int32_t width, int32_t height, int64_t step) {
  GFileState* s = State(g);
  s->source.Resize(width, height);
  // A movie without alpha may carry anything in the top byte, so it is cleared. The pixels are
  // otherwise copied as they are, which needs the reader to give the same 32-bit layout as
  // Frame32.
  const uint32_t mask = g->has_alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + int64_t(y) * step;  // `pixels` is the top row
    uint32_t* out = &s->source.pixels[size_t(y) * size_t(width)];
    std::memcpy(out, row, size_t(width) * 4);
    for (int32_t x = 0; x < width; ++x) out[x] &= mask;
  }
  s->working_depth = 32;
}

bool ReadQuickTime(GFile* g, bool first) {
  QTFile* q = State(g)->qt;
  // Only the first read after the open or a GFileReset positions the movie; later reads rely on
  // the reader moving on by itself.
  if (first) QTFileGoto(q, g->first_frame);
  QTFileGet(q);
  FromMovieFrame(g, q->pixels, q->width, q->height, q->pitch);
  g->frame_data_size = q->last_frame_size;
  return true;
}

bool ReadDirectShow(GFile* g, bool first) {
  DSVideoReader* r = State(g)->ds;
  if (first) r->next_frame = g->first_frame;
  if (!DSFileGet(r)) return false;
  FromMovieFrame(g, r->pixels, r->width, r->height, r->row_step);
  const uint64_t size = uint64_t(r->data_size_low) | (uint64_t(r->data_size_high) << 32);
  // The size reported is an average over the movie, not this frame's own. A data size of
  // 4294967296 bytes over 100 frames gives 42949672; the max guards against a count of zero.
  g->frame_data_size = uint32_t(std::min<uint64_t>(size / uint64_t(std::max(r->frame_count, 1)), UINT32_MAX));
  return true;
}

bool ReadRaw(GFile* g) {
  GFileState* s = State(g);
  TOVFile* f = s->raw_file;
  const int32_t w = g->source_width, h = g->source_height;
  // TryRaw holds both sides to 16384, so the product is at most 268435456 and fits 32 bits.
  const uint32_t bytes = uint32_t(w) * uint32_t(h);
  // The buffer is cleared only when its size changes. Its contents must last between calls,
  // because a frame whose tag is not 1 brings no pixels and shows the previous ones again.
  if (s->raw_buffer.size() != bytes) s->raw_buffer.assign(bytes, 0);
  uint8_t tag[4];
  if (TOVFileGetNB(f, tag, 4) != 4) return false;
  uint32_t t = picture_detail::Le32(tag);
  // Tag 0 means 768 palette bytes come first, followed by the frame's real tag. The palette is
  // read into a local copy, so a file that ends inside it leaves the current palette alone.
  if (t == 0) {
    uint8_t pal[768];
    if (TOVFileGetNB(f, pal, 768) != 768) return false;
    std::memcpy(g->source_palette, pal, 768);
    if (TOVFileGetNB(f, tag, 4) != 4) return false;
    t = picture_detail::Le32(tag);
  }
  if (t == 1 && TOVFileGetNB(f, s->raw_buffer.data(), bytes) != bytes) return false;
  s->source.Resize(w, h);
  s->source_index.width = w;
  s->source_index.height = h;
  s->source_index.pixels = s->raw_buffer;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t* c = g->source_palette[s->raw_buffer[i]];
    s->source.pixels[i] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
  }
  s->working_depth = 8;
  g->frame_data_size = bytes;
  return true;
}

bool ReadVeld(GFile* g, bool first) {
  GFileState* s = State(g);
  VeldMovie* m = s->veld;
  const int32_t w = g->source_width, h = g->source_height;
  s->veld_buffer.resize(size_t(w) * size_t(h));
  if (VeldDecodeFrame(m) != 0) {
    VeldAdvanceFrame(m);  // the next fetch goes on with the next frame
    return false;
  }
  // The first read after the open or a reset also sets the top bit of the conversion flags. The
  // rows are written without padding, w * 4 bytes apart, as Frame32 stores them.
  VeldConvertWholeFrame(m, 5u | (first ? 0x80000000u : 0u), s->veld_buffer.data(), w * 4, h, 0, 0);
  g->frame_data_size = m->FrameBytes;
  VeldAdvanceFrame(m);
  s->source.width = w;
  s->source.height = h;
  s->source.pixels = s->veld_buffer;
  if (!g->keep_alpha)
    for (uint32_t& p : s->source.pixels) p &= 0x00FFFFFFu;
  s->working_depth = 32;
  return true;
}

// A Veld movie is brought to the start of the range by decoding the frames before it one at a
// time. The first line goes out as TOV_MSG_FIRST and the rest as status lines. A failed decode is
// reported under its own place and ends the skip.
void SkipVeld(GFile* g) {
  GFileState* s = State(g);
  for (int32_t i = 0; i < g->first_frame; ++i) {
    char text[96];
    const int64_t shown = SkippedOutputFrame(g, i);
    std::snprintf(text, sizeof text, "Skipping frame %li...", long(shown));
    Send(g, i == 0 ? TOV_MSG_FIRST : TOV_MSG_STATUS, text);
    if (VeldDecodeFrame(s->veld) != 0) {
      ReportFault(g, FaultPlace::kVeldSkip);
      break;
    }
    VeldAdvanceFrame(s->veld);
  }
}

bool ReadRla(GFile* g) {
  GFileState* s = State(g);
  const std::vector<uint8_t> bytes = ReadWholeFile(g->name, kMaxStillBytes);
  if (bytes.empty()) return false;
  const RlaInfo& info = *s->rla;
  // The file is read and decoded again on each fetch, using the sizes the open stored. When the
  // frame is not whole, the false return makes ReadOne replace it with black, although source has
  // been filled.
  const bool whole = DecodeRlaFrame(bytes.data(), bytes.size(), info, &s->source.pixels);
  s->source.width = info.width * info.panels;
  s->source.height = info.height;
  s->working_depth = 32;
  g->frame_data_size = uint32_t(std::min<uint64_t>(g->file_size, UINT32_MAX));
  return whole;
}

// ---- Lists ------------------------------------------------------------------------------

void CloseMember(GFileState* s) {
  if (s->member) FreeGFile(s->member);
  // The pointer is cleared because FreeRecord also frees a member it finds here; left set, it
  // would be freed twice.
  s->member = nullptr;
}

bool NextMember(GFile* g) {
  GFileState* s = State(g);
  CloseMember(s);
  SequenceMember m;
  // A Next that fails is tried once more before the list is given up.
  if (!s->sequence.Next(&m) && !s->sequence.Next(&m)) return false;
  s->member = OpenListMember(g, m);
  return s->member != nullptr;
}

bool ReadListFrame(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                   int32_t black) {
  GFileState* s = State(g);
  if (!s->member_started) {
    s->member_started = true;
    // Members before the range are passed over whole; the rest of the skip is read off the
    // member that holds the first frame.
    int64_t remaining = g->first_frame;
    for (;;) {
      if (!NextMember(g)) return false;
      const int64_t count = s->member->output_frame_count;
      // With first_frame 25 and members of 10 frames, two members are passed over and 5 frames are
      // left to read off the third.
      if (remaining < count) break;
      remaining -= count;
      // Repeats of the same single-name line (/L) that the skip also covers are passed over
      // unopened.
      const int64_t pending = s->sequence.LastWasPlain() ? s->sequence.PendingRepeats() : 0;
      // With first_frame 35, a member of 10 frames and 5 repeats pending, the first pass leaves
      // 25; two repeats are then taken unopened and 5 frames remain. The max keeps a member
      // without frames from dividing by zero.
      const int64_t whole = std::min<int64_t>(pending, remaining / std::max<int64_t>(count, 1));
      s->sequence.TakeRepeats(int32_t(whole));
      remaining -= whole * count;
    }
    // These values switch off the optional filters, since the frames are thrown away; the calls
    // only move the member forward.
    for (int64_t i = 0; i < remaining; ++i) FetchFrame(s->member, 0, 0, 0, 100, 1.0f, 0);
  } else if (!s->member || s->member->frames_delivered >= s->member->output_frame_count) {
    if (!NextMember(g)) return false;
  }
  GFile* m = s->member;
  if (!FetchFrame(m, median, softening, levels, brightness, gamma, black)) return false;
  // The member's frame is its whole scaled picture; copy it out of its frame buffer.
  Frame32& out = s->source;
  out.Resize(m->window_width, m->window_height);
  g->frame_data_size = m->frame_data_size;
  // The indices and palette are handed on as well as the colours, so the list looks like an
  // ordinary 8-bit source to the 8-bit output.
  if (!m->true_colour) {
    // An 8-bit member: its frame is an 8-bit source with the member's palette.
    s->source_index.Resize(m->window_width, m->window_height);
    for (int32_t y = 0; y < m->window_height; ++y) {
      const uint8_t* row = m->frame_buffer + size_t(y) * size_t(m->frame_pitch);
      const size_t at = size_t(y) * size_t(m->window_width);
      std::memcpy(&s->source_index.pixels[at], row, size_t(m->window_width));
      for (int32_t x = 0; x < m->window_width; ++x) {
        const uint8_t* c = m->palette[row[x]];
        out.pixels[at + size_t(x)] = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
      }
    }
    std::memcpy(g->source_palette, m->palette, sizeof g->source_palette);
    s->working_depth = 8;
    return true;
  }
  // Rows are copied one by one because the member's frame_pitch may be wider than its window.
  for (int32_t y = 0; y < m->window_height; ++y)
    std::memcpy(&out.pixels[size_t(y) * size_t(m->window_width)], m->frame_buffer + size_t(y) * size_t(m->frame_pitch),
                size_t(m->window_width) * 4);
  std::memcpy(g->source_palette, m->source_palette, sizeof g->source_palette);
  // The member's depth is passed on so that Deliver treats the list's alpha as it would the
  // member's.
  s->working_depth = State(m)->working_depth;
  return true;
}

// ---- The pipeline -----------------------------------------------------------------------

ScaleFilter FilterOf(uint32_t flags) {
  // Box wins when both flags are set, and cubic serves when neither is.
  if (flags & kFlagBox) return ScaleFilter::kBox;
  if (flags & kFlagTriangle) return ScaleFilter::kTriangle;
  return ScaleFilter::kCubic;
}

void Process(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
             int32_t black) {
  GFileState* s = State(g);
  Frame32* cur = &s->source;
  int next = 0;
  bool ran = false;
  const int32_t sw = std::max(cur->width, 1), sh = std::max(cur->height, 1);
  const int32_t tw = g->scaled_width, th = g->scaled_height;
  // The low 16 bits soften across and the high 16 down, in units where 25600 is the whole size, so
  // 256 is one percent. Softening scales the picture to a smaller size first and then up to the
  // target.
  uint32_t soft_x = softening & 0xFFFF, soft_y = softening >> 16;
  // Field option 8 without a field number is done here and not by ApplyFields: the picture loses
  // at least half its height on the way, as 0x3200 is 12800 of 25600.
  if (s->field_option == 8) soft_y = std::max<uint32_t>(soft_y, 0x3200);
  // Softening is dropped where the scaling already changes the size by as much. From 640 to 320
  // columns the change is 320 * 25600 / 640 = 12800, so a soft_x of 12800 or less has no effect.
  if (soft_x && int64_t(std::abs(tw - sw)) * 25600 / sw >= soft_x) soft_x = 0;
  if (soft_y && int64_t(std::abs(th - sh)) * 25600 / sh >= soft_y) soft_y = 0;
  soft_x = std::min<uint32_t>(soft_x, 25600);
  soft_y = std::min<uint32_t>(soft_y, 25600);
  if (tw != cur->width || th != cur->height || soft_x || soft_y) {
    const ScaleFilter filter = FilterOf(g->flags);
    if (soft_x || soft_y) {
      // For a target of 640 and soft_x 2560 the first stage makes 576 columns and the second
      // brings them back to 640. Full softening would give 0, hence the minimum of 1.
      const int32_t iw = std::max<int32_t>(int32_t(int64_t(tw) * (25600 - soft_x) / 25600), 1);
      const int32_t ih = std::max<int32_t>(int32_t(int64_t(th) * (25600 - soft_y) / 25600), 1);
      if (iw != cur->width || ih != cur->height) {
        ScaleFrame(*cur, &s->work[next], iw, ih, filter, &s->taps[0], &s->taps[1]);
        cur = &s->work[next];
        // Flipping next makes the second stage write to the other work frame, so a stage does not
        // write over the picture it is reading.
        next ^= 1;
      }
    }
    if (tw != cur->width || th != cur->height) {
      ScaleFrame(*cur, &s->work[next], tw, th, filter, &s->taps[2], &s->taps[3]);
      cur = &s->work[next];
      next ^= 1;
    }
    ran = true;
  }
  // The later stages work in place on a frame of their own.
  if (cur == &s->source) {
    // Without scaling the source is copied, so the filters below leave the frame as read
    // untouched.
    s->work[next] = s->source;
    cur = &s->work[next];
  }
  if (s->field_option && (s->field_option & 7) && th > 1) {
    ApplyFields(cur, s->field_option);
    ran = true;
  }
  if (std::fabs(gamma - 1.0f) > 0.0001f) {
    ApplyGamma(cur, gamma);
    ran = true;
  }
  if (black) {
    ApplyBlackThreshold(cur, black);
    ran = true;
  }
  levels = std::min(levels, 128);
  if (levels) {
    ApplyLevels(cur, levels);
    ran = true;
  }
  if (brightness != 100) {
    ApplyBrightness(cur, brightness);
    ran = true;
  }
  if (median) {
    ApplyMedian(cur);
    ran = true;
  }
  // Once a stage has run the colours no longer match source_index, so the frame stops counting as
  // 8-bit.
  if (ran) s->working_depth = 32;
  // Mode 1 dithers in any case. Mode 0 does so only for 8-bit output of at least 10 frames with a
  // depth over 8, which includes an 8-bit source that was scaled or filtered above. Mode 2, used
  // for list members, does not dither.
  const bool dither = s->filter_mode == 1 ||
                      (s->filter_mode == 0 && !g->true_colour && s->working_depth > 8 && g->frame_count >= 10);
  if (dither) {
    ApplySmoothDither(cur);
    s->working_depth = 24;
  }
  s->current = cur;
}

// Reads one source frame and runs it through the pipeline; a damaged frame becomes black.
void ReadOne(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
             int32_t black) {
  GFileState* s = State(g);
  // Taken before the flag is set, so the readers can tell when they must find the start of the
  // range.
  const bool first = !s->fetched;
  s->fetched = true;
  s->source_index.width = s->source_index.height = 0;  // until a reader gives indices
  // Counted before the read, as ReadAvi works out its frame from it. A damaged frame counts too,
  // so the loop in ReadForOutput still ends.
  ++g->frames_read;
  if (g->frames_read >= g->frame_count) g->last_frame = 1;
  bool ok = true;
  FaultPlace place = FaultPlace::kOther;
  switch (g->kind) {
    case kKindAvi:
      place = FaultPlace::kAvi;
      ok = ReadAvi(g);
      break;
    case kKindRaw:
      // Frames before the range are read through for the palette tags they carry.
      for (int32_t i = 0; first && ok && i < g->first_frame; ++i) ok = ReadRaw(g);
      if (ok) ok = ReadRaw(g);
      break;
    case kKindFlic:
      ok = ReadFlic(g, first);
      break;
    case kKindTumbler:
      place = FaultPlace::kTumbler;
      ok = ReadTumbler(g, first);
      break;
    case kKindVeld:
      place = FaultPlace::kVeld;
      if (first) SkipVeld(g);
      ok = ReadVeld(g, first);
      break;
    case kKindList:
      // A list's members filter their own frames.
      ok = ReadListFrame(g, median, softening, levels, brightness, gamma, black);
      if (ok) {
        s->current = &s->source;
        s->current_black = false;
        return;
      }
      break;
    case kKindSoundOnly:
      s->source.Resize(4, 4);
      s->source_index.Resize(4, 4);
      s->working_depth = 8;
      break;
    case kKindRla:
      place = FaultPlace::kRla;
      ok = ReadRla(g);
      break;
    case kKindQuickTime:
      place = FaultPlace::kQuickTime;
      ok = ReadQuickTime(g, first);
      break;
    case kKindDirectShow:
      place = FaultPlace::kDirectShow;
      ok = ReadDirectShow(g, first);
      break;
    default:
      if (g->kind < 32) ok = ReadStill(g);
      else ok = false;
      break;
  }
  if (!ok) {
    // A list that fails sends no fault message here. The size below is an estimate, the average
    // per frame: 1000000 bytes over 200 frames gives 5000.
    if (g->kind != kKindList) ReportFault(g, place);
    s->current_black = true;
    s->working_depth = 32;
    g->frame_data_size = uint32_t(std::min<uint64_t>(g->file_size / uint64_t(std::max(g->total_frames, 1)), UINT32_MAX));
    return;
  }
  s->current_black = false;
  Process(g, median, softening, levels, brightness, gamma, black);
}

// s(k): the source frame output frame k shows.
int64_t SourceFrameOf(const GFile* g, int64_t k) {
  // At 30 frames a second in and 12 out, output frame 5 shows source frame 5 * 30 / 12 = 12,
  // rounded down. Rates that give no positive divisor map the frames one to one.
  const __int128 num = __int128(k) * g->input_rate_num * g->output_rate_den;
  const __int128 den = __int128(g->input_rate_den) * g->output_rate_num;
  if (den <= 0 || num < 0) return k;
  const __int128 v = num / den;
  return v > INT64_MAX ? INT64_MAX : int64_t(v);
}

// Copies the window of the processed frame into the frame buffer.
void Deliver(GFile* g) {
  GFileState* s = State(g);
  const WindowView v = ViewOf(g);
  const int32_t ww = g->window_width, wh = g->window_height;
  uint32_t* const buffer = reinterpret_cast<uint32_t*>(g->frame_buffer);
  const size_t pitch_words = size_t(g->frame_pitch) / 4;
  const bool keep_alpha = g->keep_alpha && s->working_depth == 32;
  // Only the visible part is written. The margins keep the zeros from when the buffer was
  // allocated or reset. A black frame still runs the loops, as its zeros must cover the previous
  // picture.
  for (int32_t r = 0; r < v.visible_height; ++r) {
    const int32_t out_y = v.dy + r, in_y = v.y + r;
    if (out_y < 0 || out_y >= wh) break;
    uint32_t* dst = buffer + size_t(out_y) * pitch_words;
    for (int32_t c = 0; c < v.visible_width; ++c) {
      const int32_t out_x = v.dx + c, in_x = v.x + c;
      if (out_x >= ww) break;
      uint32_t p = 0;
      if (!v.black && in_x >= 0 && in_y >= 0 && in_x < v.frame->width && in_y < v.frame->height)
        p = v.frame->pixels[size_t(in_y) * size_t(v.frame->width) + size_t(in_x)];
      dst[out_x] = keep_alpha ? p : (p & 0x00FFFFFFu);
    }
  }
}

}  // namespace

WindowView ViewOf(GFile* g) {
  GFileState* s = State(g);
  WindowView v;
  const Frame32* f = s->current;
  v.frame = f;
  // Before the first read, and after a reset, there is no processed frame and the view counts as
  // black.
  v.black = s->current_black || !f;
  // The window inside the frame: a list clips its window against the member's picture.
  v.x = g->window_x, v.y = g->window_y, v.visible_width = g->visible_width, v.visible_height = g->visible_height;
  int32_t ox = g->offset_left, oy = g->offset_top;
  // List members may differ in size, so the clip is worked out anew for the current one. A
  // negative offset is added back first: window_x 0 with offset_left -10 is clipped from -10.
  if (g->kind == kKindList && f) {
    const Clip cx = ClipWindow(g->window_x + std::min(g->offset_left, 0), g->window_width, f->width);
    const Clip cy = ClipWindow(g->window_y + std::min(g->offset_top, 0), g->window_height, f->height);
    v.x = cx.position, v.visible_width = cx.visible, ox = cx.offset;
    v.y = cy.position, v.visible_height = cy.visible, oy = cy.offset;
  }
  // A negative offset becomes a margin in the window: -10 puts the first visible column at window
  // column 10.
  v.dx = ox < 0 ? -ox : 0;
  v.dy = oy < 0 ? -oy : 0;
  return v;
}

void ReadForOutput(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                   int32_t black) {
  GFileState* s = State(g);
  // From 30 to 12 frames a second, outputs 0, 1 and 2 show sources 0, 2 and 5, and the frames
  // between are read and processed as well. From 12 to 24, output 1 still shows source 0, so
  // nothing is read and the current frame is used again. Past the end of the range the last frame
  // repeats.
  const int64_t target = SourceFrameOf(g, g->frames_delivered);
  if (!s->fetched) ReadOne(g, median, softening, levels, brightness, gamma, black);
  while (g->frames_read <= target && g->frames_read < g->frame_count)
    ReadOne(g, median, softening, levels, brightness, gamma, black);
}

void CountDelivered(GFile* g) {
  ++g->frames_delivered;
  if (g->frames_delivered >= g->output_frame_count) g->last_frame = 1;
}

bool FetchFrame(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                int32_t black) {
  ReadForOutput(g, median, softening, levels, brightness, gamma, black);
  if (!g->true_colour && !SettlePalette(g, median, softening, levels, brightness, gamma, black)) return false;
  // The buffer is made on the first fetch, once window_pitch is known, and kept until FreeRecord.
  // Running out of memory returns before the count, so the next call tries the same output frame
  // again.
  if (!g->frame_buffer) {
    g->frame_pitch = g->window_pitch * (g->true_colour ? 4 : 1);
    const size_t bytes = size_t(g->frame_pitch) * size_t(std::max(g->window_height, 1));
    g->frame_buffer = static_cast<uint8_t*>(utilmalloc(bytes));
    if (!g->frame_buffer) {
      Send(g, TOV_MSG_ERROR, "Out of memory");
      return false;
    }
    std::memset(g->frame_buffer, 0, bytes);
  }
  if (g->true_colour) Deliver(g);
  else Deliver8(g);
  CountDelivered(g);
  return true;
}

}  // namespace input

extern "C" {

int32_t GFileGet(GFile* file, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                 int32_t black_threshold) {
  if (!file) return 0;
  if (file->message) {
    const auto in_num = int64_t(file->input_rate_num), in_den = int64_t(file->input_rate_den);
    const auto out_num = int64_t(file->output_rate_num), out_den = int64_t(file->output_rate_den);
    const __int128 den = __int128(in_num) * out_den;
    // The progress line counts from the movie's start at the output rate. With first_frame 50, 25
    // frames a second in and 12 out, base is 24 and the first line says frame 25.
    const int64_t base = den > 0 ? int64_t(__int128(file->first_frame) * out_num * in_den / den) : file->first_frame;
    char text[128];
    std::snprintf(text, sizeof text, "%s frame %li of %li...", input::State(file)->status_text,
                  long(base + file->frames_delivered + 1), long(base + file->output_frame_count));
    // A nonzero answer cancels before anything is read or counted, and the caller gets the same 0
    // as for a failure.
    if (file->message(text, TOV_MSG_STATUS) != 0) return 0;
  }
  return input::FetchFrame(file, median, softening, levels, brightness, gamma, black_threshold) ? 1 : 0;
}

void GFileReset(GFile* file) {
  if (!file) return;
  input::GFileState* s = input::State(file);
  file->frames_read = 0;
  file->frames_delivered = 0;
  file->last_frame = 0;
  file->palette_countdown = 0;
  // With fetched false the next read goes through the readers' first-read steps again. ReadAvi
  // needs nothing here, as it notices a target behind its decoder.
  s->fetched = false;
  s->current = nullptr;
  std::memset(file->palette, 0, sizeof file->palette);
  std::memset(file->source_palette, 0, sizeof file->source_palette);
  if (file->frame_buffer) std::memset(file->frame_buffer, 0, size_t(file->frame_pitch) * size_t(std::max(file->window_height, 1)));
  // The header TryRaw read is 20 bytes long, so the first frame's tag starts there.
  if (s->raw_file) TOVFileSetPos(s->raw_file, 20, 0);
  if (file->kind == input::kKindFlic) input::RewindFlic(file);
  // SkipVeld counts from the movie's first frame, so the movie must be back there before the next
  // fetch.
  if (s->veld) VeldSeekFrame(s->veld, 1, 1);
  input::RewindTumbler(s);
  s->palette.Reset();
  if (file->kind == input::kKindList) {
    input::CloseMember(s);
    // This makes ReadListFrame pass over the members before the range again, which needs the
    // sequence rewound as well.
    s->member_started = false;
    s->sequence.Rewind();
  }
}

}
