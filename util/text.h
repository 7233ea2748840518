// Trimming and word splitting of 8-bit NUL-terminated text, changed in place. A byte is
// blank when, read as a signed 8-bit number, it is at most 32 (control characters, the
// space and every byte from 0x80 up); only the NUL ends a text.
#pragma once

extern "C" {

// Removes leading and trailing blanks. Returns the last kept byte, or the address just
// before the text when nothing is left (only for comparison, never to be read).
char* Trim(char* text);
void TrimAscii(char* text);
void TrimL(char* text);

// Moves the first word of the list, with the blanks after it and one following comma,
// into dest (then trimmed), and removes it from the list (then trimmed).
void GetAndRemoveFirst(char* dest, char* list);
// As GetAndRemoveFirst; a list starting with a double quote gives the text up to the
// closing quote.
void GetAndRemoveFirstQuoted(char* dest, char* list);
// Trims, then strips one pair of enclosing double quotes.
void RemoveQuotes(char* text);

// First occurrence of the byte c (not the NUL) in text, or null.
char* findchar(const char* text, int c);

}

namespace veld::util {

inline bool IsBlank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

}  // namespace veld::util
