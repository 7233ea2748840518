// Least-significant-bit-first reader over 32-bit little-endian words that reads zeros at and
// past a given end, so damaged or truncated blocks never read outside their buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace audio {

class BlockBitReader {
 public:
  BlockBitReader(const uint8_t* start, const uint8_t* end) : start_(start) {
    const uintptr_t s = reinterpret_cast<uintptr_t>(start), e = reinterpret_cast<uintptr_t>(end);
    avail_ = (start != nullptr && e > s) ? static_cast<size_t>(e - s) : 0;
  }

  // n from 0 to 32.
  uint32_t Read(unsigned n) {
    if (count_ < n) Refill();
    const uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return v;
  }
  uint32_t ReadBit() { return Read(1); }

  // Makes sure at least 32 bits are buffered, so that reads of up to 32 bits in total may
  // follow without a further check.
  void Ensure32() {
    if (count_ < 32) Refill();
  }
  uint32_t ReadBuffered(unsigned n) {
    const uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return v;
  }

  // Words touched so far, a partly consumed word included.
  size_t WordsUsed() const { return words_ - count_ / 32; }

 private:
  void Refill() {
    const size_t off = words_ * 4;
    ++words_;
    uint32_t w = 0;
    if (off + 4 <= avail_) {
      std::memcpy(&w, start_ + off, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      w = __builtin_bswap32(w);
#endif
    } else {
      for (size_t i = 0; off + i < avail_; ++i) w |= uint32_t{start_[off + i]} << (8 * i);
    }
    bits_ |= uint64_t{w} << count_;
    count_ += 32;
  }

  const uint8_t* start_;
  size_t avail_ = 0;
  size_t words_ = 0;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
};

}  // namespace audio
