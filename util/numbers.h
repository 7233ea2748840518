// Exact rational numbers, frame-rate codes and decimal text.
#pragma once
#include <cstdint>

extern "C" {

// Parses [-]digits[.digits][;digits[.digits]] into a reduced fraction (the part after ';'
// divides the part before it). Returns the first byte after the number. A text that starts
// with none of digit, '.', '-' gives 0/1 and consumes nothing.
const char* atofr(const char* text, int32_t* numerator, int32_t* denominator);
// Divides both by their greatest common divisor; nothing changes when either is 0.
void GCDNums(int32_t* numerator, int32_t* denominator);
// Frames per 100 seconds from a rate code: positive = milliseconds per frame, -1..-1500 =
// minus frames per second, below -1500 = minus frames per 100 seconds. Non-zero results are
// at least 5.
int32_t MakeFrameRate(int32_t code);

// Writes the value as a signed decimal; returns the terminating NUL.
char* U32toa(char* dest, uint32_t value);
// Leading blanks, an optional sign, then decimal digits.
uint32_t atoU32(const char* text);
// Decimal with a comma between groups of three digits; returns dest.
char* CommaNum(char* dest, uint32_t low, uint32_t high);

}
