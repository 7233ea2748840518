// Program files: the string table read from Windows resources, and the settings block of
// our own player copies.
#include <cstddef>
#include <cstdint>

#include "input/program_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto source = input::MemorySource(data, size);
  uint64_t offset = 0;
  input::PeStringTableOffset(source.get(), &offset);
  input::PlayerSettingsOffset(source.get(), &offset);
  return 0;
}
