// Least-significant-bit-first writer producing 32-bit little-endian words, the mirror of
// the decoders' bit readers. The bits gather in a 64-bit accumulator and leave it a whole
// word at a time, into a growing byte list (the video writers) or into a caller's
// fixed buffer (the sound encoder, which must not allocate per block).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/endian.h"

namespace veld {

// Words appended to a byte list that grows as needed.
class GrowingBytes {
 public:
  void PutWord(uint32_t w) { AppendLE32(bytes_, w); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Words stored into a buffer of fixed capacity; a word that does not fit is dropped (and
// so are all later words), so the writer never stores past the buffer.
class FixedBytes {
 public:
  FixedBytes(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  void PutWord(uint32_t w) {
    if (size_ + 4 > capacity_) return;
    StoreLE32(out_ + size_, w);
    size_ += 4;
  }
  size_t size() const { return size_; }

 private:
  uint8_t* out_;
  size_t capacity_;
  size_t size_ = 0;
};

template <class Sink>
class LsbBitWriter {
 public:
  template <class... Args>
  explicit LsbBitWriter(Args&&... args) : sink_(std::forward<Args>(args)...) {}

  // Appends the low n bits of v (n from 0 to 32), first bit least significant.
  void Put(uint32_t v, uint32_t n) {
    const uint64_t bits = v & ((uint64_t{1} << n) - 1);
    acc_ |= bits << fill_;
    fill_ += n;
    if (fill_ >= 32) {
      ++words_;
      sink_.PutWord(static_cast<uint32_t>(acc_));
      acc_ >>= 32;
      fill_ -= 32;
    }
  }
  void PutBit(uint32_t b) { Put(b & 1u, 1); }
  // Pads with zero bits to the next 32-bit word.
  void AlignWord() { Put(0, (32 - fill_) % 32); }
  uint64_t BitCount() const { return words_ * 32 + fill_; }
  // Pads to the next word and returns the bytes stored (fixed-buffer writers).
  size_t Finish() {
    AlignWord();
    return sink_.size();
  }
  const Sink& sink() const { return sink_; }

  // Bit-exact concatenation of another growing writer's bits.
  void Append(const LsbBitWriter& other) {
    const std::vector<uint8_t>& words = other.sink_.bytes();
    for (size_t i = 0; i + 4 <= words.size(); i += 4) Put(LoadLE32(words.data() + i), 32);
    Put(static_cast<uint32_t>(other.acc_), other.fill_);
  }
  // Bytes written so far (growing writers); a partial last byte is included, padded with zeros.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = sink_.bytes();
    for (uint32_t b = 0; b < fill_; b += 8) out.push_back(static_cast<uint8_t>(acc_ >> b));
    return out;
  }

 private:
  Sink sink_;
  uint64_t acc_ = 0;
  uint32_t fill_ = 0;  // bits in acc_, below 32 between calls
  uint64_t words_ = 0;  // words handed to the sink
};

using GrowingBitWriter = LsbBitWriter<GrowingBytes>;
using FixedBitWriter = LsbBitWriter<FixedBytes>;

}  // namespace veld
