// The Flic reader: opens FLI and FLC files and decodes their frames one after another,
// starting over after the last one.
#include <cstring>
#include <string>

#include "include/tovutil_flic.h"
#include "input/flic/flic_chunks.h"
#include "util/alloc.h"
#include "util/endian.h"
#include "util/paths.h"
#include "util/tovfile.h"

namespace {

constexpr uint32_t kFileBuffer = 64000;
constexpr uint16_t kTypeFli = 0xAF11;
constexpr uint16_t kTypeFlc = 0xAF12;
constexpr uint16_t kPrefixChunk = 0xF100;
constexpr int32_t kMaxSide = 8192;

int32_t RoundUp4(int32_t v) { return (v + 3) & ~3; }

TOVFile* OpenFirstOf(const char* name) {
  if (HasExtension(name)) return TOVFileOpen(kFileBuffer, name, TOVFILE_MODE_READ);
  for (const char* ext : {".flc", ".fli"}) {
    const std::string tried = std::string(name) + ext;
    if (TOVFile* f = TOVFileOpen(kFileBuffer, tried.c_str(), TOVFILE_MODE_READ)) return f;
  }
  return nullptr;
}

int32_t DurationCode(uint16_t type, const uint8_t* header) {
  const uint32_t speed = veld::LoadLE32(header + 16);
  if (type == kTypeFli) {
    if (speed == 0) return -20000;
    return static_cast<int32_t>(-static_cast<int64_t>(uint64_t{speed} * 100000 / 70));
  }
  const uint32_t d = (speed == 0 || speed > 30000) ? 200 : speed;
  const int32_t precise = static_cast<int32_t>(veld::LoadLE32(header + 26));
  if (precise < 0 && static_cast<int64_t>(precise) / -100 == d) return precise;
  return -100 * static_cast<int32_t>(d);
}

void SeekTo(TOVFile* f, uint64_t pos) {
  TOVFileSetPos(f, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos >> 32));
}

void ClearOutside(const TOVFlic* flic, uint8_t* frame) {
  if (flic->pitch == 0 || flic->padded_height == 0) return;  // an empty picture has no buffer
  for (int32_t y = 0; y < flic->height; ++y)
    std::memset(frame + int64_t{y} * flic->pitch + flic->width, 0, static_cast<size_t>(flic->pitch - flic->width));
  const int64_t tail = int64_t{flic->padded_height - flic->height} * flic->pitch;
  std::memset(frame + int64_t{flic->height} * flic->pitch, 0, static_cast<size_t>(tail));
}

// Applies the chunks of one frame's data. Chunk sizes that run past the frame's data
// are cut to it; a size below the chunk header ends the frame.
bool ApplyChunks(TOVFlic* flic, const uint8_t* data, uint32_t size, uint8_t* frame) {
  const flic::FrameView view{frame, flic->pitch, flic->width, flic->height};
  bool palette = false;
  uint32_t at = 0;
  while (size - at >= 6) {
    uint32_t chunk = veld::LoadLE32(data + at);
    const uint16_t type = veld::LoadLE16(data + at + 4);
    if (chunk < 6) break;
    if (chunk > size - at) chunk = size - at;
    palette |= flic::ApplyChunk(type, data + at + 6, chunk - 6, view, flic->palette);
    at += chunk;
  }
  return palette;
}

}  // namespace

extern "C" TOVFlic* TOVFlicOpen(const char* name) {
  if (!name) return nullptr;
  auto* flic = static_cast<TOVFlic*>(utilmalloc(sizeof(TOVFlic)));
  if (!flic) return nullptr;
  std::memset(flic, 0, sizeof(TOVFlic));
  flic->file = OpenFirstOf(name);
  uint8_t header[128];
  if (!flic->file || TOVFileGet(flic->file, header, sizeof header) != sizeof header) {
    TOVFlicClose(flic);
    return nullptr;
  }
  const uint16_t type = veld::LoadLE16(header + 4);
  flic->file_size = static_cast<int32_t>(veld::LoadLE32(header));
  flic->frame_count = veld::LoadLE16(header + 6);
  flic->width = veld::LoadLE16(header + 8);
  flic->height = veld::LoadLE16(header + 10);
  const uint16_t depth = veld::LoadLE16(header + 12);
  bool ok = false;
  if (type == kTypeFli) {
    // FLI files are 320 x 200 in practice; the size limit keeps odd headers from asking
    // for huge frame buffers.
    ok = flic->width <= kMaxSide && flic->height <= kMaxSide;
    flic->first_frame_offset = 128;
  } else if (type == kTypeFlc) {
    ok = flic->width <= kMaxSide && flic->height <= kMaxSide && depth == 8;
    // Some writers leave the offset 0, and a few fill it with something else: an offset
    // inside the header or past the end of the file cannot be the first frame, which then
    // follows the header (a prefix chunk there is passed over when the frames are read).
    const uint32_t offset = veld::LoadLE32(header + 80);
    const bool usable = offset >= 128 && offset < TOVFileSize(flic->file);
    flic->first_frame_offset = usable ? static_cast<int32_t>(offset) : 128;
  }
  if (!ok) {
    TOVFlicClose(flic);
    return nullptr;
  }
  flic->pitch = RoundUp4(flic->width);
  flic->padded_height = RoundUp4(flic->height);
  flic->frame_duration_code = DurationCode(type, header);
  SeekTo(flic->file, static_cast<uint32_t>(flic->first_frame_offset));
  flic->current_frame = 0;
  return flic;
}

extern "C" int32_t TOVFlicGetNext(TOVFlic* flic, uint8_t* frame) {
  if (!flic || !flic->file) return 0;
  if (flic->current_frame >= flic->frame_count) {
    SeekTo(flic->file, static_cast<uint32_t>(flic->first_frame_offset));
    flic->current_frame = 0;
  }
  const size_t frame_size = size_t(flic->pitch) * size_t(flic->padded_height);
  if (flic->current_frame == 0 && frame_size > 0) std::memset(frame, 0, frame_size);
  bool palette = false;
  uint8_t header[16];
  for (;;) {
    if (TOVFileGet(flic->file, header, sizeof header) != sizeof header) break;
    uint32_t size = veld::LoadLE32(header);
    const uint32_t data_size = size >= 16 ? size - 16 : 0;
    // A prefix chunk (settings of the program that made the file) may stand before the
    // first frame: it is passed over by its size.
    if (veld::LoadLE16(header + 4) == kPrefixChunk) {
      if (data_size == 0) break;
      SeekTo(flic->file, TOVFileGetPos(flic->file) + data_size);
      continue;
    }
    flic->frame_data_size = static_cast<int32_t>(data_size);
    if (data_size == 0) break;
    // Sizes beyond the rest of the file cannot be read completely: nothing is allocated
    // for them and the frame leaves the picture unchanged.
    const uint64_t pos = TOVFileGetPos(flic->file);
    const uint64_t file_size = TOVFileSize(flic->file);
    if (pos > file_size || data_size > file_size - pos) {
      SeekTo(flic->file, file_size);
      break;
    }
    auto* data = static_cast<uint8_t*>(utilmalloc(data_size));
    if (!data) {
      SeekTo(flic->file, pos + data_size);
      break;
    }
    if (TOVFileGet(flic->file, data, data_size) == data_size) palette = ApplyChunks(flic, data, data_size, frame);
    utilfree(data);
    break;
  }
  ++flic->current_frame;
  ClearOutside(flic, frame);
  return palette ? 2 : 1;
}

extern "C" int32_t TOVFlicGoto(TOVFlic* flic, int32_t n, uint8_t* frame) {
  if (!flic || !flic->file) return 0;
  if (n > flic->frame_count) n = flic->frame_count;
  if (n < 0) n = 0;
  if (n <= flic->current_frame) {
    SeekTo(flic->file, static_cast<uint32_t>(flic->first_frame_offset));
    flic->current_frame = 0;
  }
  int32_t result = 1;
  while (flic->current_frame < n) {
    if (TOVFlicGetNext(flic, frame) == 2) result = 2;
  }
  return result;
}

extern "C" uint8_t* TOVFlicGetPalette(TOVFlic* flic) { return flic ? flic->palette : nullptr; }

extern "C" char* TOVFlicGetName(TOVFlic* flic, char* dest) {
  if (!flic || !flic->file) return nullptr;
  return TOVFileGetName(flic->file, dest);
}

extern "C" void TOVFlicClose(TOVFlic* flic) {
  if (!flic) return;
  if (flic->file) TOVFileClose(flic->file);
  utilfree(flic);
}
