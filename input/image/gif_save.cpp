// GIF through giflib: one 8-bit picture with a 256-colour global colour table.
#include <gif_lib.h>

#include <algorithm>

#include "input/image/picture_save.h"

namespace input {
namespace {
// giflib's write callback: UserData is the vector passed to EGifOpen, and returning the full count
// reports success.
int Append(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
}  // namespace

bool GifSave(const Picture& pic, std::vector<uint8_t>* out, std::string* error) {
  int err = 0;
  GifFileType* gif = EGifOpen(out, Append, &err);
  if (!gif) return picture_detail::Fail(error, "the GIF coder cannot start");
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = GifColorType{pic.palette[i][0], pic.palette[i][1], pic.palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // The chain stops at the first failure, and the screen description has to be written before the
  // picture's.
  bool ok = map && EGifPutScreenDesc(gif, pic.width, pic.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, pic.width, pic.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(size_t(pic.width));
  for (int32_t y = 0; ok && y < pic.height; ++y) {
    // EGifPutLine takes a writable line, so each row is copied out of the const picture.
    std::copy_n(&pic.pixels[size_t(y) * size_t(pic.width)], line.size(), line.begin());
    ok = EGifPutLine(gif, line.data(), pic.width) == GIF_OK;
  }
  // Runs after a failure too, because it releases the coder. It also writes the end of the file,
  // so its own failure counts.
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  // giflib made its own copy of the table, so this one is still ours to free.
  if (map) GifFreeMapObject(map);
  return ok || picture_detail::Fail(error, "the GIF coder failed");
}

}  // namespace input
