// Layout of a fuzz input: three header bytes choosing the movie, then the payload.
#pragma once
#include <cstdint>

#include "veld/format/veld_types.h"

namespace videofuzz {

struct Setup {
  int32_t width, height, sets;
  uint32_t movie_flags, header_flags;
};

inline Setup SetupFromHeader(const uint8_t h[3]) {
  Setup s;
  static const uint32_t kRevision[4] = {0, VELD_REV_OLDCODES, VELD_REV_OLDCODES | VELD_REV_SWAPUV, 0};
  s.movie_flags = kRevision[h[0] & 3];
  s.header_flags = 0;
  if (h[0] & 4) {
    s.movie_flags |= VELD_OPEN_LUMA_ONLY;
    s.header_flags |= VELD_HEADER_GRAYSCALE;
  }
  if (h[0] & 8) s.header_flags |= VELD_HEADER_ALPHA;
  if (h[0] & 16) s.movie_flags |= VELD_OPEN_WITH_ALPHA;
  s.sets = (h[0] & 32) ? 1 : 2;
  s.width = 1 + h[1] % 96;
  s.height = 1 + h[2] % 64;
  return s;
}

// Header bytes for a setup (inverse of SetupFromHeader for widths and heights in range).
inline void HeaderFromSetup(const Setup& s, uint8_t h[3]) {
  uint8_t f = 0;
  if (s.movie_flags & VELD_REV_SWAPUV) f |= 2;
  else if (s.movie_flags & VELD_REV_OLDCODES) f |= 1;
  if (s.header_flags & VELD_HEADER_GRAYSCALE) f |= 4;
  if (s.header_flags & VELD_HEADER_ALPHA) f |= 8;
  if (s.movie_flags & VELD_OPEN_WITH_ALPHA) f |= 16;
  if (s.sets == 1) f |= 32;
  h[0] = f;
  h[1] = static_cast<uint8_t>(s.width - 1);
  h[2] = static_cast<uint8_t>(s.height - 1);
}

}  // namespace videofuzz
