// The Tumbler bit streams: least significant bit first, bytes in order. Reading past the
// end of the data gives zero bits, and the reader counts how far it went, so a damaged
// stream can never make a decoder read outside its buffer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace veld::tumbler {

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : p_(data), end_(data + size), total_bits_(uint64_t(size) * 8) {}

  // The next n bits (n <= 32) without taking them.
  uint32_t Peek(uint32_t n) {
    Fill();
    return uint32_t(acc_ & ((uint64_t{1} << n) - 1));
  }
  // Takes n bits (n <= 32).
  void Skip(uint32_t n) {
    Fill();
    acc_ >>= n;
    count_ -= n;
    used_ += n;
  }
  uint32_t Get(uint32_t n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  uint32_t Bit() { return Get(1); }

  uint64_t Used() const { return used_; }
  // True once more bits were taken than the data holds.
  bool Overrun() const { return used_ > total_bits_; }

 private:
  void Fill() {
    while (count_ <= 56) {
      const uint64_t b = p_ < end_ ? *p_++ : 0;
      acc_ |= b << count_;
      count_ += 8;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t total_bits_;
  uint64_t acc_ = 0;
  uint32_t count_ = 0;
  uint64_t used_ = 0;
};

}  // namespace veld::tumbler
