// The image layer on arbitrary bytes: the first byte picks the format.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/image/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto format = static_cast<input::PictureFormat>(data[0] % 7);
  input::PictureInfo info;
  std::string error;
  if (!input::ReadPictureInfo(format, data + 1, size - 1, &info, &error)) return 0;
  // Keep the fuzzer's memory small: very large pictures are only probed.
  if (int64_t(info.width) * info.height > 2048 * 2048) return 0;
  input::Picture pic;
  if (input::LoadPicture(format, data + 1, size - 1, (data[0] & 0x80) != 0, &pic, &error)) {
    if (pic.pixels.size() != size_t(pic.width) * pic.height * size_t(pic.depth / 8)) __builtin_trap();
  }
  return 0;
}
