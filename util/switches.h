// The command-line switch syntax shared by the tools: '/' and one letter (any case),
// optionally followed by a value. A found switch is cut out of the line; the blank after
// it stays. The letter is given in upper case.
#pragma once
#include <cstdint>

extern "C" {

// A flag: the letter followed by the end of the line or a byte at or below '/'.
int GetSwitch(char* line, int letter);
// A signed decimal number right after the letter; the default when there is none.
int32_t GetSwitchNum(char* line, int letter, int32_t fallback);
// A value up to the next blank or '/', or a double-quoted value (quotes removed). Returns 1
// with the value in dest, or 0 with the fallback (empty when null) in dest.
int GetSwitchStr(char* line, int letter, char* dest, const char* fallback);
// A rational value as read by atofr.
void GetSwitchFractional(char* line, int letter, int32_t* numerator, int32_t* denominator,
                         int32_t fallback_numerator, int32_t fallback_denominator);
// Applies every "/-X": removes the X switches to its left (with their values) and itself;
// "/-" at the very end cuts the line there.
void RemoveMinusSwitches(char* line);

}
