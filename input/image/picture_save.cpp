/*
 * Checks a picture's size, depth and pixel count once, then hands it to the saver of the chosen
 * format, so the savers need not test these again. PictureRgb serves savers that need 24-bit rows,
 * such as JpegSave.
 */
#include "input/image/picture_save.h"

#include <cstddef>

namespace input {

std::vector<uint8_t> PictureRgb(const Picture& pic) {
  const size_t area = size_t(pic.width) * size_t(pic.height);
  // Copies exactly area * 3 bytes, leaving out anything that pixels holds beyond them.
  if (pic.depth == 24) return std::vector<uint8_t>(pic.pixels.begin(), pic.pixels.begin() + std::ptrdiff_t(area * 3));
  std::vector<uint8_t> rgb(area * 3);
  for (size_t i = 0; i < area; ++i) {
    const uint8_t* c = pic.palette[pic.pixels[i]];
    rgb[i * 3] = c[0];
    rgb[i * 3 + 1] = c[1];
    rgb[i * 3 + 2] = c[2];
  }
  return rgb;
}

bool EncodePicture(PictureFormat format, const Picture& pic, const SaveOptions& options,
                   std::vector<uint8_t>* out, std::string* error) {
  using picture_detail::Fail;
  out->clear();
  // 65535 is the largest 16-bit value; PcxSave, for one, writes each side minus one into two
  // bytes.
  if (pic.width < 1 || pic.height < 1 || pic.width > 65535 || pic.height > 65535)
    return Fail(error, "the picture size cannot be stored");
  if (pic.depth != 8 && pic.depth != 24) return Fail(error, "the picture has no 8- or 24-bit pixels");
  const size_t need = size_t(pic.width) * size_t(pic.height) * size_t(pic.depth / 8);
  if (pic.pixels.size() < need) return Fail(error, "the picture's pixels are missing");
  switch (format) {
    case PictureFormat::kBmp: return BmpSave(pic, out, error);
    case PictureFormat::kPcx:
      // PcxSave copies one byte per pixel, so 24-bit pixels have to be stopped here.
      if (pic.depth != 8) return Fail(error, "PCX pictures are written from 8-bit pixels only");
      return PcxSave(pic, out, error);
    case PictureFormat::kTga: return TgaSave(pic, options.variant == 1, out, error);
    case PictureFormat::kGif:
      if (pic.depth != 8) return Fail(error, "GIF pictures are written from 8-bit pixels only");
      return GifSave(pic, out, error);
    case PictureFormat::kTiff: return TiffSave(pic, options.variant == 1, out, error);
    case PictureFormat::kJpeg: return JpegSave(pic, options.jpeg_quality, out, error);
    case PictureFormat::kPng: return PngSave(pic, out, error);
  }
  return Fail(error, "unknown picture format");
}

}  // namespace input
