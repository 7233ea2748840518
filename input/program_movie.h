// Movies appended to a self-running player program: the byte offset of the movie is written
// in the program's settings as ":OFFSET". Our own player copies keep the settings in a block
// found by its marker; Windows programs keep them in their string table (block 2, strings
// 16-31, or block 1), read from the file's resources without running anything.
#pragma once
#include <cstdint>
#include <string>

#include "input/riff.h"

namespace input {

// The offset after the first ':' followed by a digit in the text (8-bit or 16-bit
// characters); false when there is none.
bool SettingsOffset(const char* text, size_t length, uint64_t* offset);

// Reads the string-table block of a Windows program from its resources and finds the offset
// in it. False when the bytes are not such a program or hold no offset.
bool PeStringTableOffset(ByteSource* source, uint64_t* offset);

// Finds the settings block of one of our player copies (by its marker) and the offset in it.
bool PlayerSettingsOffset(ByteSource* source, uint64_t* offset);

}  // namespace input
