// TIFF through libtiff, written into memory: one strip per 16 rows of 8-bit palette or
// 24-bit RGB pixels, uncompressed or LZW with the horizontal predictor.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "input/image/picture_save.h"

namespace input {
namespace {

// Gives libtiff a growing byte vector to write to, through callbacks that share one cursor.
// TiffSave silences the library, sets the tags, feeds it the rows from the top and closes the
// handle, which is when the directory reaches the vector. The vector belongs to the caller and is
// emptied again on failure, so no partial file is left in it.
struct MemoryOut {
  std::vector<uint8_t>* bytes;
  toff_t at;
};

tsize_t Read(thandle_t h, tdata_t buf, tsize_t count) {
  auto* m = static_cast<MemoryOut*>(h);
  if (count <= 0 || m->at >= m->bytes->size()) return 0;
  const size_t n = std::min<size_t>(size_t(count), m->bytes->size() - size_t(m->at));
  std::memcpy(buf, m->bytes->data() + m->at, n);
  m->at += n;
  return tsize_t(n);
}
// Grows the vector only when the write passes its end. At cursor 8 with 8 bytes present, 100 more
// make it 108; a write of 4 bytes at cursor 4 replaces bytes in place, as when an offset in the
// header is filled in later. The data pointer is fetched after the resize, because growing may
// move the storage.
tsize_t Write(thandle_t h, tdata_t buf, tsize_t count) {
  auto* m = static_cast<MemoryOut*>(h);
  if (count <= 0) return 0;
  const size_t end = size_t(m->at) + size_t(count);
  if (end > m->bytes->size()) m->bytes->resize(end);
  std::memcpy(m->bytes->data() + m->at, buf, size_t(count));
  m->at = end;
  return count;
}
// Moving past the end does not grow the vector; a later Write does, and the gap is filled with
// zeros.
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryOut*>(h);
  const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? toff_t(m->bytes->size()) : 0;
  m->at = base + off;
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return toff_t(static_cast<MemoryOut*>(h)->bytes->size()); }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}
void Quiet(const char*, const char*, va_list) {}

}  // namespace

bool TiffSave(const Picture& pic, bool lzw, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  MemoryOut m{out, 0};
  // The library's warnings and errors would go to stderr; the result says enough.
  const TIFFErrorHandler old_error = TIFFSetErrorHandler(Quiet);
  const TIFFErrorHandler old_warning = TIFFSetWarningHandler(Quiet);
  TIFF* t = TIFFClientOpen("memory", "w", &m, Read, Write, Seek, Close, Size, Map, Unmap);
  bool ok = t != nullptr;
  if (ok) {
    const bool mapped = pic.depth == 8;
    const uint16_t spp = mapped ? 1 : 3;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(pic.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(pic.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, mapped ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // A picture of 40 rows makes strips of 16, 16 and 8 rows.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    // The predictor tag belongs to the LZW codec and is known to the library only once the
    // compression has been set, so this must follow the line above.
    if (lzw) TIFFSetField(t, TIFFTAG_PREDICTOR, 2);
    std::vector<uint16_t> r(256), g(256), b(256);
    if (mapped) {
      for (int i = 0; i < 256; ++i) {
        // TIFF colour maps have 16-bit entries. Multiplying by 257 repeats the byte in both
        // halves, so 255 becomes 65535 and 128 becomes 0x8080.
        r[size_t(i)] = uint16_t(pic.palette[i][0] * 257);
        g[size_t(i)] = uint16_t(pic.palette[i][1] * 257);
        b[size_t(i)] = uint16_t(pic.palette[i][2] * 257);
      }
      // The library takes the length of the three arrays from the bits per sample, 1 << 8 = 256
      // entries, so that tag has to be set first.
      TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    const size_t stride = size_t(pic.width) * spp;
    std::vector<uint8_t> row(stride);  // the predictor changes the row it is given
    for (int32_t y = 0; ok && y < pic.height; ++y) {
      // Rows are taken as packed without padding, width * spp bytes each. The loop stops at the
      // first row that fails.
      std::memcpy(row.data(), &pic.pixels[size_t(y) * stride], stride);
      ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(t);  // writes the directory
  }
  // Runs on success and failure alike, ahead of both returns.
  TIFFSetErrorHandler(old_error);
  TIFFSetWarningHandler(old_warning);
  if (!ok) {
    out->clear();
    return picture_detail::Fail(error, "the TIFF coder failed");
  }
  return true;
}

}  // namespace input
