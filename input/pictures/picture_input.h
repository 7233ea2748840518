// Picture sources for the encoder: YUV4MPEG2 streams (4:2:0) and numbered PNG files,
// both delivered as 4:2:0 pictures.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct InputPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;  // chroma (width + 1) / 2 x (height + 1) / 2
  std::vector<uint8_t> a;          // width x height (PNG pictures; 255 where opaque), else empty
};

class PictureInput {
 public:
  virtual ~PictureInput() = default;
  // Reads the next picture; false at the end or on an error (then error() is set).
  virtual bool Next(InputPicture& pic) = 0;
  // Pictures in the whole input (counting those already read), or 0 when unknown: a stream
  // read from a pipe, or a picture sequence still being written.
  virtual uint64_t CountFrames() const { return 0; }
  int32_t width = 0, height = 0;
  uint32_t rate_num = 0, rate_den = 0;  // 0 when the input gives no rate
  std::string error;
  std::string warning;  // set at the end when something was left out (a numbered sequence with a gap)
};

// Opens `path`: a .y4m file ("-": a y4m stream on the standard input), or a PNG file name holding a number (frame0001.png) or a
// printf pattern (frame%04d.png) for a numbered sequence; a PNG file name without a number is
// a single picture. Null with *error on failure.
std::unique_ptr<PictureInput> OpenPictureInput(const std::string& path, std::string* error);

// Opens a mask for an alpha plane, as OpenPictureInput: a PNG picture's grey level becomes
// its luma in full range (black 0, white 255); a .y4m stream's luma is taken as stored.
std::unique_ptr<PictureInput> OpenMaskInput(const std::string& path, std::string* error);

// A YUV4MPEG2 stream read from `f`, which the input closes (also when opening fails);
// `name` is used in messages.
std::unique_ptr<PictureInput> OpenY4mStream(FILE* f, const std::string& name, std::string* error);
