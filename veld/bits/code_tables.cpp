/*
 * Turns the sixteen code strings into code lengths, bit patterns and direct lookup arrays at
 * compile time. Build parses one string and then expands its codes into the lookup, BuildAll
 * repeats that for each string, and CodeTableGet hands out references to the constant results.
 * Nothing is written at run time, so callers may keep the references and need no lock.
 */
#include "veld/bits/code_tables.h"

#include <array>

namespace veld::bits {

namespace {

// Codes of index 0 to 15 for every table, written in reading order.
constexpr const char* kCodes[16] = {
    "0000 1000 0100 1100 0010 1010 0110 1110 0001 1001 0101 1101 0011 1011 0111 1111",
    "0 1000 11000 10100 11100 10010 11010 10110 11110 11001 10101 11101 10011 11011 10111 11111",
    "00 01 1000 1001 10100 10101 10110 10111 11000 11001 11010 11011 11100 11101 11110 11111",
    "00 010 011 1000 1001 1010 10110 10111 11000 11001 11010 11011 11100 11101 11110 11111",
    "000 001 010 011 1000 1001 1010 1011 11000 11001 11010 11011 11100 11101 11110 11111",
    "000 001 0100 0101 0110 0111 1000 1001 1010 1011 1100 1101 11100 11101 11110 11111",
    "00 0100 0101 0110 0111 1000 1001 1010 1011 1100 11010 11011 11100 11101 11110 11111",
    "0 100 101 11000 11001 11010 110110 110111 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "0 10 11000 11001 110100 110101 110110 110111 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "0 100 1010 1011 11000 11001 11010 11011 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "00 01 100 1010 1011 11000 11001 11010 11011 11100 111010 111011 111100 111101 111110 111111",
    "0 1000 1001 1010 1011 11000 11001 11010 11011 11100 111010 111011 111100 111101 111110 111111",
    "00 01 10 11000 11001 11010 110110 110111 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "0 100 101 110 111000 111001 111010 111011 1111000 1111001 1111010 1111011 1111100 1111101 "
    "1111110 1111111",
    "0 100 101 110 11100 111010 1110110 1110111 1111000 1111001 1111010 1111011 1111100 1111101 "
    "1111110 1111111",
    "00 01 100 101 110 111000 111001 111010 111011 111100 1111010 1111011 1111100 1111101 1111110 "
    "1111111",
};

// The text must hold exactly 16 codes of at most 7 bits. A seventeenth code would index past the
// arrays, which stops the build because kTables is a constant expression.
constexpr CodeTable Build(const char* text) {
  CodeTable t{};
  int index = 0;
  int len = 0;
  uint16_t bits = 0;
  for (const char* p = text;; ++p) {
    if (*p == '0' || *p == '1') {
      // The first character read goes to bit 0, matching the order in which BitReader delivers
      // bits: "0100" becomes the number 2 with length 4, not 4.
      if (*p == '1') bits = static_cast<uint16_t>(bits | (1u << len));
      ++len;
      continue;
    }
    if (len > 0) {
      t.length[index] = static_cast<uint8_t>(len);
      t.code[index] = bits;
      if (len > t.longest) t.longest = static_cast<uint8_t>(len);
      ++index;
      len = 0;
      bits = 0;
    }
    // The terminator is tested only after the pending code is stored, since the last code has no
    // space behind it.
    if (*p == 0) break;
  }
  // An entry is needed for each value of the bits that may follow a short code. In table 1
  // (longest 5) the code "0" has length 1, so all 16 even values of k get 0x10: length 1, index 0.
  // As no code is a prefix of another, at most one index matches.
  for (int k = 0; k < (1 << t.longest); ++k) {
    for (int i = 0; i < 16; ++i) {
      if ((k & ((1 << t.length[i]) - 1)) == t.code[i]) {
        t.lookup[k] = static_cast<uint8_t>(t.length[i] << 4 | i);
        break;
      }
    }
  }
  return t;
}

constexpr std::array<CodeTable, 16> BuildAll() {
  std::array<CodeTable, 16> all{};
  for (int t = 0; t < 16; ++t) all[t] = Build(kCodes[t]);
  return all;
}

constexpr std::array<CodeTable, 16> kTables = BuildAll();

// The lookup array has 128 entries, so no table may have a code longer than 7 bits.
static_assert(kTables[0].longest == 4 && kTables[1].longest == 5 && kTables[7].longest == 6 &&
              kTables[13].longest == 7 && kTables[15].longest == 7);

}  // namespace

// The mask keeps the index in range for any argument: 16 gives table 0 and -1 gives table 15.
const CodeTable& CodeTableGet(int t) { return kTables[static_cast<unsigned>(t) & 15u]; }

}  // namespace veld::bits
