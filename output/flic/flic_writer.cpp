// The Flic writer: FLC files of delta-coded 8-bit frames, closed by a ring frame that
// leads from the last picture back to the first.
#include <algorithm>
#include <cstring>
#include <string>

#include "include/tovutil_flic.h"
#include "output/flic/flic_encoders.h"
#include "util/alloc.h"
#include "util/endian.h"
#include "util/paths.h"
#include "util/tovfile.h"

namespace {

constexpr uint32_t kFileBuffer = 64000;
constexpr uint16_t kFrameType = 0xF1FA;
constexpr int32_t kHeaderSize = 128;

// Creation calls this too when an allocation failed, so some of the pointers may be null.
void FreeBuffers(TOVOFlic* f) {
  utilfree(f->previous_frame);
  utilfree(f->first_frame);
  utilfree(f->work_buffer);
}

void PutChunkHeader(TOVFile* file, uint32_t size, uint16_t type) {
  TOVFilePut32(file, size);
  TOVFilePut16(file, type);
}

// Chooses and encodes the pixel chunk of the next frame into the work buffer; returns
// its type, or 0 when the pixels did not change.
uint16_t EncodePixels(TOVOFlic* f, const uint8_t* pixels, int64_t& size) {
  const int64_t area = int64_t{f->width} * f->height;
  // The first frame has no predecessor, so it is coded whole. Later frames try the delta first; a
  // delta that fails or does not undercut the raw area falls through to byte run and then to a
  // plain copy, each overwriting the work buffer. For 640 x 480 a result must be under 307200
  // bytes to be taken.
  if (f->frames_written > 0) {
    if (std::memcmp(pixels, f->previous_frame, static_cast<size_t>(area)) == 0) return 0;
    const bool small = f->width == 320 && f->height == 200;
    size = small ? flic::EncodeByteDelta(pixels, f->previous_frame, f->width, f->height, f->work_buffer)
                 : flic::EncodeWordDelta(pixels, f->previous_frame, f->width, f->height, f->work_buffer);
    if (size >= 0 && size < area) return small ? 12 : 7;
  }
  size = flic::EncodeByteRun(pixels, f->width, f->height, f->work_buffer);
  if (size >= 0 && size < area) return 15;
  std::memcpy(f->work_buffer, pixels, static_cast<size_t>(area));
  size = area;
  return 16;
}

}  // namespace

extern "C" TOVOFlic* TOVOFlicCreate(const char* name, int32_t width, int32_t height, int32_t speed) {
  // Sizes the file's 16-bit header fields cannot hold are refused along with odd widths.
  if (!name || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || (width & 1)) return nullptr;
  std::string file_name = name;
  if (!HasExtension(name)) file_name += ".flc";
  auto* f = static_cast<TOVOFlic*>(utilmalloc(sizeof(TOVOFlic)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof(TOVOFlic));
  f->width = width;
  f->height = height;
  const size_t area = size_t(width) * size_t(height);
  f->previous_frame = static_cast<uint8_t*>(utilmalloc(area));
  f->first_frame = static_cast<uint8_t*>(utilmalloc(area));
  f->work_buffer = static_cast<uint8_t*>(utilmalloc(area));
  // The structure was zeroed, so file stays null when any buffer is missing, and one test covers
  // all four failures.
  if (f->previous_frame && f->first_frame && f->work_buffer)
    f->file = TOVFileCreate(kFileBuffer, file_name.c_str());
  if (!f->file) {
    FreeBuffers(f);
    utilfree(f);
    return nullptr;
  }
  std::memset(f->previous_frame, 0, area);

  uint8_t header[kHeaderSize] = {};
  veld::StoreLE16(header + 4, 0xAF12);
  veld::StoreLE16(header + 8, static_cast<uint16_t>(width));
  veld::StoreLE16(header + 10, static_cast<uint16_t>(height));
  veld::StoreLE16(header + 12, 8);
  veld::StoreLE16(header + 14, 3);
  // A negative speed counts hundredths of a millisecond: -3333 is stored as 33 whole milliseconds
  // at offset 16 and unrounded at offset 26. Widening to 64 bits before negating keeps the lowest
  // int32_t value from overflowing.
  if (speed >= 0) {
    veld::StoreLE32(header + 16, static_cast<uint32_t>(speed));
  } else {
    veld::StoreLE32(header + 16, static_cast<uint32_t>(-int64_t{speed} / 100));
    veld::StoreLE32(header + 26, static_cast<uint32_t>(speed));
  }
  const bool small = width == 320 && height == 200;
  // The pixel aspect ratio: 6 to 5 for 320 x 200, square otherwise.
  veld::StoreLE16(header + 38, small ? 6 : 1);
  veld::StoreLE16(header + 40, small ? 5 : 1);
  veld::StoreLE32(header + 80, kHeaderSize);
  TOVFilePut(f->file, header, sizeof header);
  return f;
}

extern "C" int32_t TOVOFlicPutNext(TOVOFlic* f, const uint8_t* pixels, const uint8_t* palette) {
  if (!f || !f->file || !pixels) return 0;
  uint8_t palette_data[2 + 256 * 5];
  uint32_t palette_size = 0;
  if (palette) {
    palette_size = flic::EncodePalette(palette, f->palette, f->frames_written == 0, palette_data);
    // The stored palette must follow what was written, since the next call is coded as a
    // difference from it. A null palette leaves the colours as they are.
    if (palette_size) std::memcpy(f->palette, palette, 768);
  }
  int64_t pixel_size = 0;
  const uint16_t pixel_type = EncodePixels(f, pixels, pixel_size);

  const uint32_t chunks = (palette_size ? 1 : 0) + (pixel_type ? 1 : 0);
  // The frame header takes 16 bytes and each chunk header 6: 770 palette bytes and 5000 pixel
  // bytes give 5798. An unchanged frame is still written, as 16 bytes with no chunks, so that it
  // keeps its time on screen.
  const uint32_t size = 16 + (palette_size ? 6 + palette_size : 0) + (pixel_type ? 6 + uint32_t(pixel_size) : 0);
  TOVFilePut32(f->file, size);
  TOVFilePut16(f->file, kFrameType);
  TOVFilePut16(f->file, chunks);
  static const uint8_t zeros[8] = {};
  TOVFilePut(f->file, zeros, sizeof zeros);
  if (palette_size) {
    PutChunkHeader(f->file, 6 + palette_size, 4);
    TOVFilePut(f->file, palette_data, palette_size);
  }
  if (pixel_type) {
    PutChunkHeader(f->file, 6 + uint32_t(pixel_size), pixel_type);
    TOVFilePut(f->file, f->work_buffer, uint32_t(pixel_size));
  }

  const size_t area = size_t(f->width) * size_t(f->height);
  if (f->frames_written == 0) {
    std::memcpy(f->first_frame, pixels, area);
    std::memcpy(f->first_palette, f->palette, 768);
    // Taken right after the first frame is written. Readers that loop go on from here after the
    // ring frame, which already shows the first picture.
    f->second_frame_offset = static_cast<uint32_t>(TOVFileGetPos(f->file));
  }
  std::memcpy(f->previous_frame, pixels, area);
  ++f->frames_written;
  if (f->file->write_error) {
    f->error = 1;
    return 0;
  }
  return 1;
}

extern "C" uint32_t TOVOFlicClose(TOVOFlic* f) {
  if (!f) return 0;
  uint32_t size = 0;
  if (f->file) {
    // Without any frame there is no first picture to return to.
    if (f->frames_written > 0) TOVOFlicPutNext(f, f->first_frame, f->first_palette);
    uint8_t header[kHeaderSize];
    // Size, frame count and second frame offset are known only now, so the header is read back,
    // filled in and written over the old one.
    TOVFileSetPos(f->file, 0, 0);
    if (TOVFileGet(f->file, header, sizeof header) == sizeof header) {
      // The count field has 16 bits: a longer animation says 65535 rather than a wrapped
      // count that would make readers start over early.
      const int32_t frames = f->frames_written > 0 ? f->frames_written - 1 : 0;
      // The ring frame counted itself in frames_written and is left out: ten pictures leave 11
      // there and 10 in the header.
      veld::StoreLE16(header + 6, static_cast<uint16_t>(std::min<int32_t>(frames, 0xFFFF)));
      veld::StoreLE32(header, static_cast<uint32_t>(TOVFileSize(f->file)));
      veld::StoreLE32(header + 84, f->second_frame_offset);
      TOVFileSetPos(f->file, 0, 0);
      TOVFilePut(f->file, header, sizeof header);
    }
    size = static_cast<uint32_t>(TOVFileSize(f->file));
    TOVFileClose(f->file);
  }
  // f is released whether or not writing went well, so a caller that wants its error field must
  // read it before closing.
  FreeBuffers(f);
  utilfree(f);
  return size;
}
