// Least-significant-bit-first writer into 32-bit little-endian words.
#pragma once
#include <cstddef>
#include <cstdint>

namespace veld::audio {

class BlockBitWriter {
 public:
  BlockBitWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}

  // n from 0 to 32; v holds no bits above n.
  void Write(uint32_t v, unsigned n) {
    acc_ |= uint64_t{v} << count_;
    count_ += n;
    if (count_ >= 32) {
      Store(static_cast<uint32_t>(acc_));
      acc_ >>= 32;
      count_ -= 32;
    }
  }

  // Completes the partly filled word; returns the bytes written.
  size_t Finish() {
    if (count_ > 0) Store(static_cast<uint32_t>(acc_));
    acc_ = 0;
    count_ = 0;
    return size_;
  }

  bool Overflowed() const { return overflow_; }

 private:
  void Store(uint32_t w) {
    if (size_ + 4 > capacity_) {
      overflow_ = true;
      return;
    }
    for (int i = 0; i < 4; ++i) out_[size_ + i] = static_cast<uint8_t>(w >> (8 * i));
    size_ += 4;
  }

  uint8_t* out_;
  size_t capacity_;
  size_t size_ = 0;
  uint64_t acc_ = 0;
  unsigned count_ = 0;
  bool overflow_ = false;
};

}  // namespace veld::audio
