// Names of the form PPPPLLLL.LLL from a prefix and a number.
#include "util/tempname.h"

#include <cstring>

// Builds the name in a local buffer and appends it to the directory; memmove lets dest be the
// directory string itself. Number 0x21 without a prefix gives BCAAAAAA.AAA.
extern "C" char* GetTempName(char* dest, const char* directory, const char* prefix, uint32_t number) {
  char name[13];
  for (int i = 0; i < 12; ++i) {
    const uint32_t nibble = i < 8 ? (number >> (4 * i)) & 15u : 0u;
    name[i] = char('A' + nibble);
  }
  const size_t plen = prefix ? strnlen(prefix, 8) : 0;
  if (plen) std::memcpy(name, prefix, plen);
  name[8] = '.';
  name[12] = 0;
  const size_t dlen = directory ? std::strlen(directory) : 0;
  std::memmove(dest, directory, dlen);
  std::memcpy(dest + dlen, name, sizeof name);
  return dest;
}
