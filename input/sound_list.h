// Lists and numbered patterns of the sound input: members opened in turn with the list's
// output format.
#pragma once
#include <cstdint>
#include <string>

#include "include/tovutil.h"

namespace input {

// True when the name is a list file or a numbered pattern.
bool IsSoundList(const std::string& name);
bool ListOpen(SFile* f, const std::string& name, int32_t rate, int32_t bits, int32_t channels,
              int32_t start, int32_t end);
int32_t ListGet(SFile* f, uint8_t* dest, int32_t bytes);
void ListReset(SFile* f);
void ListClose(SFile* f);

}  // namespace input
