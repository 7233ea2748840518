// The private side of a GFile: the open options, the name sequence state and the reader of
// the source's kind. Callers never see it; GFileClose frees it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "include/tovutil.h"
#include "include/tovutil_qt.h"
#include "input/gfile_pipeline.h"
#include "input/name_sequence.h"
#include "input/palette_state.h"

struct VeldMovie;
struct TOVFlic;

namespace input {

class AviFile;
class AviDecoder;
struct RlaInfo;
struct Picture;
struct TumblerInput;
struct DSVideoReader;

// The kinds the open can recognise (the record's kind field).
enum : int32_t {
  kKindBmp = 3,
  kKindGif = 4,
  kKindTiff = 5,
  kKindJpeg = 6,
  kKindTga = 7,
  kKindPcx = 9,
  kKindPng = 8,
  kKindAvi = 32,
  kKindQuickTime = 33,
  kKindDirectShow = 34,
  kKindFlic = 128,
  kKindTumbler = 129,
  kKindRaw = 130,
  kKindVeld = 131,
  kKindRla = 132,
  kKindList = 256,
  kKindSoundOnly = 512,
};

struct GFileState {
  // Options of the open, for the frame fetch and the palette builder.
  int32_t palette_interval = 65536;
  int32_t palette_first = 0;
  int32_t palette_size = 256;
  int32_t palette_kept = 0;
  int32_t palette_mode = 0;
  int32_t filter_mode = 0;
  int32_t field_option = 0;  // 1 first field, 2 second field, +8 blend
  std::string palette_file;
  char status_text[32] = {};

  // Lists and numbered names.
  NameSequence sequence;
  TOVFile* list_file = nullptr;
  GFile* member = nullptr;

  // Readers, one of which is open.
  VeldMovie* veld = nullptr;
  TumblerInput* tumbler = nullptr;  // input/gfile_tumbler.cpp
  uint32_t veld_track_count = 0;
  uint32_t veld_track_descs[8] = {};
  uint32_t veld_track_ids[8] = {};
  int program_fd = -1;          // a self-running program holding the movie
  uint64_t movie_offset = 0;    // where the movie starts inside it
  std::unique_ptr<AviFile> avi;
  std::unique_ptr<AviDecoder> avi_decoder;
  std::unique_ptr<Picture> avi_frame;  // the frame decoded at open
  uint32_t avi_sound_bytes_per_frame = 0;
  std::unique_ptr<RlaInfo> rla;
  TOVFile* raw_file = nullptr;
  TOVFlic* flic = nullptr;
  QTFile* qt = nullptr;              // a QuickTime / MP4 movie
  DSVideoReader* ds = nullptr;       // a WebM / Matroska movie
  std::unique_ptr<Picture> picture;  // a still image, loaded by the frame fetch
  int32_t picture_format = -1;       // its PictureFormat
  int32_t picture_alpha_loader = 0;  // 1 when read with an alpha-aware loader

  // The open's arguments, for the members of a list.
  uint32_t open_flags = 0;
  int32_t open_in_num = 0, open_in_den = 0, open_out_num = 0, open_out_den = 0;
  int32_t open_width_code = 0, open_height_code = 0;
  int32_t open_x = 0, open_y = 0, open_window_width = 0, open_window_height = 0;
  int list_depth = 0;

  // Frame fetch.
  bool fetched = false;           // the first fetch has happened
  Frame32 source;                 // the source frame as read, widened to 32 bits
  Frame32 work[2];                // the pipeline's alternating buffers
  Frame32* current = nullptr;     // the processed frame (one of the above)
  int32_t working_depth = 32;
  bool current_black = false;     // the reader failed: deliver black
  ScaleTaps taps[4];              // rows and columns of the two scaling stages
  uint32_t avi_next = 1;          // the AVI frame the decoder reaches next
  uint32_t avi_change_next = 0;   // its first palette change (set by the open)
  std::vector<uint8_t> avi_bytes;
  std::vector<uint32_t> veld_buffer;
  std::vector<uint8_t> raw_buffer;
  std::vector<uint8_t> flic_buffer;  // the Flic's 8-bit frame, pitch x padded height
  bool member_started = false;    // a list has opened its first member
  Frame8 source_index;            // the source frame's indices while it has 8 bits or fewer

  // 8-bit output.
  PaletteState palette;

  GFileState();
  ~GFileState();
};

// Opens the next member of a list with the list's arguments (filter mode 2); null on failure.
GFile* OpenListMember(GFile* list, const SequenceMember& m);
// Frees a record opened by the open, with its reader.
void FreeGFile(GFile* g);
// The frame fetch of a record without the progress line (used for list members).
bool FetchFrame(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                int32_t black);

// Reads the source frames that the next output frame shows, through the pipeline, without
// delivering it; then CountDelivered moves on to the next output frame.
void ReadForOutput(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                   int32_t black);
void CountDelivered(GFile* g);

// The part of the processed frame inside the window: `visible` columns and rows from (x, y)
// of the frame go to (dx, dy) of the window; the rest of the window stays black.
struct WindowView {
  const Frame32* frame = nullptr;  // null, or black, when the reader failed
  bool black = false;
  int32_t x = 0, y = 0, visible_width = 0, visible_height = 0, dx = 0, dy = 0;
};
WindowView ViewOf(GFile* g);

// 8-bit output: settles the frame's palette (false when the palette input cannot be
// opened), then converts the window into the frame buffer.
bool SettlePalette(GFile* g, int32_t median, uint32_t softening, int32_t levels, int32_t brightness, float gamma,
                   int32_t black);
void Deliver8(GFile* g);

inline GFileState* State(GFile* g) { return static_cast<GFileState*>(g->state); }

// The output frame (from 1) that source frame `i` (from 0) of the range falls on, as the
// "Skipping frame" lines count them; 128-bit products, since the rates are the caller's.
inline int64_t SkippedOutputFrame(const GFile* g, int32_t i) {
  const __int128 den = std::max<__int128>(__int128(g->output_rate_den) * g->input_rate_num, 1);
  return int64_t(__int128(i) * g->output_rate_num * g->input_rate_den / den) + 1;
}

}  // namespace input
