// Least-significant-bit-first writer producing 32-bit little-endian words: the mirror
// of the decoder's bit reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veld::enc {

class BitWriter {
 public:
  // Appends the low n bits of v (n from 0 to 32), first bit least significant.
  void Put(uint32_t v, uint32_t n) {
    if (n == 0) return;
    uint64_t bits = n == 32 ? v : (v & ((1u << n) - 1u));
    acc_ |= bits << fill_;
    fill_ += n;
    bit_count_ += n;
    while (fill_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  void PutBit(uint32_t b) { Put(b & 1u, 1); }
  // Pads with zero bits to the next 32-bit word.
  void AlignWord() {
    uint32_t pad = static_cast<uint32_t>((32 - bit_count_ % 32) % 32);
    Put(0, pad);
  }
  void Append(const BitWriter& other);  // bit-exact concatenation
  uint64_t BitCount() const { return bit_count_; }
  // Bytes written so far; a partial last byte is included, padded with zeros.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;
  uint32_t fill_ = 0;
  uint64_t bit_count_ = 0;
};

// Raw bit fields recorded for later output (the bits of one block row).
struct BitList {
  BitWriter bits;
  void Put(uint32_t v, uint32_t n) { bits.Put(v, n); }
  void PutBit(uint32_t b) { Put(b & 1u, 1); }
  void WriteTo(BitWriter& w) const { w.Append(bits); }
};

// Small deterministic generator for the writer's choices.
struct EncRng {
  uint64_t s;
  explicit EncRng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 11);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

}  // namespace veld::enc
