// TIFF through libtiff, read from memory: strips or tiles, any compression and predictor the
// library decodes. Palette and grey pictures of 8 bits or fewer load as palettised pixels;
// the rest as 24-bit pixels, with the alpha of an extra sample when asked for.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "input/image/picture.h"

namespace input {
namespace {
using namespace picture_detail;

// Lets libtiff read a picture from a byte buffer through callbacks that share one cursor, then
// converts its output to the program's picture form. Open checks the byte-order mark and sets up
// the library, Facts gathers and bounds the tags, and both entry points go through these two in
// that order. The buffer is borrowed, and the cursor struct must outlive the TIFF handle; the
// callers ensure this by declaring it first, so it is destroyed last.
struct MemoryFile {
  const uint8_t* data;
  toff_t size, at;
};

// Copies no more than what lies between the cursor and the end, so a request for 100 bytes with 30
// left returns 30. A cursor at or past the end gives 0, which keeps the subtraction from wrapping.
tsize_t Read(thandle_t h, tdata_t buf, tsize_t count) {
  auto* m = static_cast<MemoryFile*>(h);
  if (count <= 0 || m->at >= m->size) return 0;
  const toff_t n = std::min<toff_t>(toff_t(count), m->size - m->at);
  std::memcpy(buf, m->data + m->at, size_t(n));
  m->at += n;
  return tsize_t(n);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
// The cursor may be put beyond the end; Read deals with that. Offsets are unsigned, so a negative
// step arrives as a huge value and the addition wraps round to the right place.
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(h);
  toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
  m->at = base + off;
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Returning non-zero tells the library the message has been dealt with, so it does not go on to
// the global handler.
int QuietError(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TiffPtr Open(MemoryFile* file, std::string* error) {
  const uint8_t* d = file->data;
  if (file->size < 8 || !((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) {
    Fail(error, "not a TIFF file");
    return nullptr;
  }
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietError, nullptr);
  // Caps a single allocation by the library at 256 MiB, so a file with absurd tag values makes a
  // call fail rather than exhaust memory.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{256} << 20);
  // The "m" turns off memory mapping, so the library takes the bytes through Read and Seek. The
  // options can be freed straight after, whether or not the open succeeded.
  TiffPtr tif(TIFFClientOpenExt("memory", "rm", file, Read, Write, Seek, Close, Size, Map, Unmap, options));
  TIFFOpenOptionsFree(options);
  if (!tif) Fail(error, "not a TIFF file");
  return tif;
}

struct TiffFacts {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, extra = 0;
  uint16_t* extra_types = nullptr;
};

bool Facts(TIFF* tif, TiffFacts* f, std::string* error) {
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f->height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f->bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f->samples);
  // This tag has no library default, so a file without it is taken as grey with 0 as black.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f->photometric)) f->photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &f->extra, &f->extra_types);
  // Width and height stay 0 when their tags are missing, so such files are refused here as well.
  // The upper bound also makes the later casts to int32_t fit.
  if (f->width < 1 || f->height < 1 || f->width > uint32_t(kMaxPictureSide) || f->height > uint32_t(kMaxPictureSide))
    return Fail(error, "TIFF size out of range");
  return true;
}

// Extra samples are left out of the count, so 8-bit grey with alpha (2 samples, 1 extra) still
// qualifies. The subtraction is done in int and cannot wrap when extra exceeds samples.
bool Palettised(const TiffFacts& f) {
  return f.samples - f.extra <= 1 && f.bits <= 8 &&
         (f.photometric == PHOTOMETRIC_PALETTE || f.photometric == PHOTOMETRIC_MINISBLACK ||
          f.photometric == PHOTOMETRIC_MINISWHITE);
}

}  // namespace

bool TiffInfo(const uint8_t* d, size_t n, PictureInfo* info, std::string* error) {
  MemoryFile file{d, n, 0};
  TiffPtr tif = Open(&file, error);
  if (!tif) return false;
  TiffFacts f;
  if (!Facts(tif.get(), &f, error)) return false;
  info->width = int32_t(f.width);
  info->height = int32_t(f.height);
  info->bits_per_sample = f.bits;
  const int colour_samples = f.samples > f.extra ? f.samples - f.extra : 1;
  // Alpha is reported separately: 4 samples of 8 bits with 1 extra give 24 bits here and 8 alpha
  // bits below.
  info->bits = Palettised(f) ? f.bits : f.bits * colour_samples;
  info->alpha_bits = f.extra ? f.bits : 0;
  info->pictures = int32_t(TIFFNumberOfDirectories(tif.get()));
  return true;
}

bool TiffLoad(const uint8_t* d, size_t n, bool want_alpha, Picture* pic, std::string* error) {
  MemoryFile file{d, n, 0};
  TiffPtr tif = Open(&file, error);
  if (!tif) return false;
  TiffFacts f;
  if (!Facts(tif.get(), &f, error)) return false;
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), message)) return Fail(error, "unsupported TIFF layout");
  const size_t area = size_t(f.width) * f.height;
  std::vector<uint32_t> rgba(area);
  // The raster comes back with the top row first, whatever orientation the file has. The final 0
  // asks the library to carry on after a decoding error instead of stopping at it.
  if (!TIFFReadRGBAImageOriented(tif.get(), f.width, f.height, rgba.data(), ORIENTATION_TOPLEFT, 0))
    return Fail(error, "TIFF data damaged");
  const bool alpha = want_alpha && f.extra > 0;
  if (!Allocate(pic, int32_t(f.width), int32_t(f.height), 24, alpha)) return Fail(error, "TIFF size out of range");
  for (size_t i = 0; i < area; ++i) {
    pic->pixels[i * 3] = uint8_t(TIFFGetR(rgba[i]));
    pic->pixels[i * 3 + 1] = uint8_t(TIFFGetG(rgba[i]));
    pic->pixels[i * 3 + 2] = uint8_t(TIFFGetB(rgba[i]));
    if (alpha) pic->alpha[i] = uint8_t(TIFFGetA(rgba[i]));
  }
  // The library hands unassociated alpha back premultiplied: undo that for the colours.
  if (f.extra > 0 && f.extra_types && f.extra_types[0] == EXTRASAMPLE_UNASSALPHA) {
    for (size_t i = 0; i < area; ++i) {
      const uint32_t a = TIFFGetA(rgba[i]);
      // Zero would divide by zero and has no colour to recover; 255 leaves the colour as it is.
      if (a == 0 || a == 255) continue;
      // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
      // The cap handles a colour value larger than its alpha.
      for (int c = 0; c < 3; ++c)
        pic->pixels[i * 3 + c] = uint8_t(std::min<uint32_t>(255, (pic->pixels[i * 3 + c] * 255u + a / 2) / a));
    }
  }
  // Comes last, so that it works on the finished 24-bit colours.
  if (Palettised(f)) MakePalettised(pic);
  return true;
}

}  // namespace input
