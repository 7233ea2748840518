// Switch readers used by the player's start-up. They work in place on a NUL-terminated
// text: every switch that is read is cut out of it, so what remains is the list of movies.
//
// A switch is '/' followed by one letter (any case). These are the toolkit's common switch
// readers (util/switches.h) under the names the player's start-up uses.
#pragma once
#include <cstdint>
#include <string>

namespace veldplay {

// Flag switch: the letter must be followed by the end of the text or a byte at or below '/'.
// Returns 1 and removes "/X" when found.
int SwitchFlag(char* line, char letter);

// Numeric switch: the letter must be followed by a digit or '-' and a digit. Returns the
// signed number (switch and digits removed), or `def` when no such switch is present.
int32_t SwitchNumber(char* line, char letter, int32_t def);

// Rational switch (digits, optional fraction, optional ';' divisor). Fills num/den with the
// value (switch removed) or with the defaults.
void SwitchRational(char* line, char letter, int32_t* num, int32_t* den, int32_t def_num,
                    int32_t def_den);

// Applies every cancelling switch "/-X": removes all earlier "/X" switches with their
// values, then the cancelling switch itself. "/-" at the very end cuts the text there.
void SwitchCancel(char* line);

// Where a switch letter is given more than once, keeps only the last one (with its value):
// the later switch wins, as when the command line repeats a switch of the settings text.
// The text may grow by three bytes while it is rewritten, so it is passed as a string.
void SwitchKeepLast(std::string* line);

// Parses a rational number; returns the first byte after it.
const char* ParseRational(const char* text, int32_t* num, int32_t* den);

// Reduces num/den by their greatest common divisor (nothing changes when either is 0).
void ReduceRational(int32_t* num, int32_t* den);

}  // namespace veldplay
