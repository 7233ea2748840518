// The sound decoder's view of the shared least-significant-bit-first reader
// (veld/bits/bit_reader.h): reads zeros at and past the block's end, so damaged or
// truncated blocks never read outside their buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "veld/bits/bit_reader.h"

namespace veld::audio {

class BlockBitReader {
 public:
  BlockBitReader(const uint8_t* start, const uint8_t* end) {
    BitReaderStart(&r_, start, start != nullptr ? end : start);
  }

  // n from 0 to 31.
  uint32_t Read(unsigned n) { return ReadBits(r_, n); }
  uint32_t ReadBit() { return ::ReadBit(r_); }

  // Makes sure at least 32 bits are buffered, so that reads of up to 32 bits in total may
  // follow without a further check.
  void Ensure32() { BitReaderFill(r_); }
  uint32_t ReadBuffered(unsigned n) {
    const uint32_t v = static_cast<uint32_t>(r_.buf) & ((1u << n) - 1u);
    SkipBits(r_, n);
    return v;
  }

  // Words touched so far, a partly consumed word included.
  size_t WordsUsed() const { return static_cast<size_t>(BitReaderEndOffset(r_) / 4); }

 private:
  BitReader r_;
};

}  // namespace veld::audio
