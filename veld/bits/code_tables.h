// The sixteen fixed 16-symbol prefix-code tables and their one-step lookup arrays.
#pragma once
#include <cstdint>

namespace veld::bits {

struct CodeTable {
  uint8_t longest;        // length of the longest code
  uint8_t length[16];     // code length of each code index
  uint16_t code[16];      // code bits of each index, first bit read in bit 0
  uint8_t lookup[128];    // 2^longest entries: length << 4 | code index
};

// Table t (0 to 15).
const CodeTable& CodeTableGet(int t);

}  // namespace veld::bits
