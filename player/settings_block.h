// The settings block: 512 characters inside the player's read-only data, found in the
// program's file by a unique marker that precedes it. The text ends at the first '~'; the
// rest of the block is '~' padding. A self-playing copy gets its settings written here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace veldplay {

constexpr size_t kSettingsBlockChars = 512;

// The marker in front of the block. It is spelled out only here (and used by the block's
// definition and by the binding tool); the player itself reads the marker from its own
// block in memory, so that the program file holds it exactly once.
#define VELD_SETTINGS_MARKER "\x01VeldPlayerSettingsBlock\x02"
constexpr size_t kSettingsMarkerLength = sizeof(VELD_SETTINGS_MARKER) - 1;

// Offsets in a file where the marker begins (at most `limit` of them).
std::vector<uint64_t> FindMarker(const std::string& path, const char* marker, size_t marker_len,
                                 size_t limit);

// Reads the block's characters that follow the first marker in the file; empty when the
// file cannot be read or holds no marker.
std::string ReadSettingsBlock(const std::string& path, const char* marker, size_t marker_len);

// The block's characters for a settings text: the text followed by '~' up to 512 characters.
// Fails (returns false) when the text is longer than 511 characters.
bool MakeSettingsBlock(const std::string& text, std::string* block);

}  // namespace veldplay
