// The graphics input's Tumbler kind: movies by name (".tbr" added when the name has none)
// or appended to a player program, decoded frame after frame into an 8-bit buffer.
#pragma once
#include <string>

#include "include/tovutil.h"

namespace input {

struct GFileState;

// Opens the movie and fills in the record's kind, size, frame count, rate and sound
// tracks; false (nothing kept) when the file is not a Tumbler movie.
bool TryTumbler(GFile* g, const std::string& name);
// The same for a movie at the current position of an open descriptor, which the record
// then keeps.
bool TryTumblerHandle(GFile* g, int fd);
// Decodes the next frame into the source frame (on the first fetch after the frames
// before the range); false once the movie cannot be read.
bool ReadTumbler(GFile* g, bool first);
// Back to frame 0.
void RewindTumbler(GFileState* s);
void CloseTumbler(GFileState* s);

}  // namespace input
