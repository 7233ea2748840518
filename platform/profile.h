// The user's profile: named sections of key=value settings kept in
// $XDG_CONFIG_HOME/tov/profile.ini (~/.config/tov/profile.ini when the variable is unset).
// Section and key names match without regard to ASCII case. Every change rewrites the file
// through a temporary file and a rename, so a crash never leaves a half-written profile.
#pragma once
#include <cstdint>
#include <string>

namespace veld::platform {

std::string ProfilePath();

// The value of the key, with surrounding blanks removed, or the fallback when absent.
std::string ProfileGetString(const char* section, const char* key, const char* fallback);
// The leading decimal number of the value (0 when it has none), or the fallback when absent.
int32_t ProfileGetInt(const char* section, const char* key, int32_t fallback);

// Stores the value; a null value removes the key. False when the names or the value cannot
// be stored (empty names, line breaks, '=' in a key, ']' in a section) or the file cannot be
// written; the profile is then unchanged.
bool ProfileSetString(const char* section, const char* key, const char* value);
bool ProfileSetInt(const char* section, const char* key, int32_t value);

}  // namespace veld::platform
