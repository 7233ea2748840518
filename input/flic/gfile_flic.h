// The graphics input's Flic kind: the open takes a Flic animation through the Flic reader,
// and the frame fetch decodes its 8-bit frames through the palette in force.
#pragma once
#include <string>

#include "include/tovutil.h"

namespace input {

// True when the Flic reader opens the name: the record gets the Flic's frame count, its
// pitch and padded height as the source size, its rate, colour depth 8 and the name of the
// file actually opened.
bool TryFlic(GFile* g, const std::string& name);
// Decodes the next frame into the source frame; on the first fetch the frames before the
// range are decoded and passed over first.
bool ReadFlic(GFile* g, bool first);
// Back to the first frame.
void RewindFlic(GFile* g);
void CloseFlic(GFile* g);

}  // namespace input
