// File names. '/' separates directories; there are no drive letters. Names live in caller
// buffers of 256 bytes (kPathBuffer) unless said otherwise.
#pragma once
#include <cstdint>

extern "C" {

// Trims, then appends '/' unless the text is empty or already ends in '/'.
void AddBackslash(char* text);
// The '.' that starts the extension of the last name component, or null.
char* HasExtension(const char* name);
// Makes the name an absolute path without "." and ".." components; unchanged when the
// result would not fit in 256 bytes or the current directory is unknown.
void ExpandFileName(char* name);
// 1 when the path names an existing directory the process may enter. With stay set that
// directory becomes the current directory. The path is left in expanded form.
int IsDirectory(char* path, int stay);
// Rewrites the path to the selected pieces, in the order drive (always empty), directory
// (ending in '/'), name, extension. A directory's name and extension are never kept.
void GetFilePieces(char* path, int keep_drive, int keep_directory, int keep_name, int keep_extension);
// Expands the name in place; returns 0, there being no drive letters.
int GetDrive(char* name);
// The file's size in bytes, or 0 when it cannot be opened.
uint64_t tovfilesize(const char* name);

}

namespace veld::util {
constexpr unsigned kPathBuffer = 256;
}
