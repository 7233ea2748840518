// Temporary file names.
#pragma once
#include <cstdint>

extern "C" {

// Writes directory + an 8.3 name: letter i is 'A' plus bits 4i..4i+3 of the number, the
// prefix (at most 8 bytes; longer ones are cut) replaces the first letters. The directory
// must end in '/' if one is wanted. Returns dest.
char* GetTempName(char* dest, const char* directory, const char* prefix, uint32_t number);

}
