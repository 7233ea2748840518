// Least-significant-bit-first reader over 32-bit little-endian words.
//
// The reader knows where the frame's data ends: words (or the bytes of a word) past that
// end read as zero, so a damaged or short payload never makes it touch memory outside
// the frame. Loads use memcpy, so the stream start need not be 4-byte aligned.
//
// Bits are buffered up to 63 at a time internally, but the end position is computed from
// the bits actually consumed: a peek into the next word does not count it as used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct BitReader {
  const uint8_t* start;  // first byte of the stream (a plane starts on a word boundary)
  size_t size;           // bytes available from start to the end of the frame's data
  size_t next;           // offset of the next byte not yet counted in buf
  uint64_t buf;          // loaded bits not yet consumed; the next bit is bit 0
  uint32_t count;        // valid bits in buf
};

inline void BitReaderStart(BitReader* r, const uint8_t* start, const uint8_t* end) {
  r->start = start;
  r->size = end > start ? static_cast<size_t>(end - start) : 0;
  r->next = 0;
  r->buf = 0;
  r->count = 0;
}

// The 8 bytes from `next` as a little-endian number; bytes past the end read as zero.
// (The tail is taken by value, so that a reader kept in registers stays there.)
[[gnu::noinline]] inline uint64_t BitReaderLoadTail(const uint8_t* start, size_t size, size_t next) {
  uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (next < size) {
    size_t n = size - next;
    std::memcpy(b, start + next, n >= 8 ? 8 : n);
  }
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | b[k];
  return v;
}

inline uint64_t BitReaderLoad64(const BitReader& r) {
  if (r.next + 8 > r.size) return BitReaderLoadTail(r.start, r.size, r.next);
  uint64_t w;  // eight whole bytes: one load
  std::memcpy(&w, r.start + r.next, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// Makes at least 56 bits available, without a branch on the bit count: the next eight
// bytes are put above the bits held and as many whole bytes as fit are counted in.
// Bits above `count` may already hold the following bits; loading them again puts the
// same bits in the same places.
inline void BitReaderRefill(BitReader& r) {
  r.buf |= BitReaderLoad64(r) << r.count;
  const uint32_t bytes = (63u - r.count) >> 3;
  r.next += bytes;
  r.count += bytes * 8u;
}

// Makes at least 32 bits available (refilling only below that).
inline void BitReaderFill(BitReader& r) {
  if (r.count < 32) BitReaderRefill(r);
}

// The next n bits (0 <= n <= 31) without consuming them.
inline uint32_t PeekBits(BitReader& r, uint32_t n) {
  BitReaderFill(r);
  return static_cast<uint32_t>(r.buf) & ((1u << n) - 1u);
}

// Consumes n bits that were peeked before (n <= bits available).
inline void SkipBits(BitReader& r, uint32_t n) {
  r.buf >>= n;
  r.count -= n;
}

// The next n bits (0 <= n <= 31) as an unsigned number, first bit least significant.
inline uint32_t ReadBits(BitReader& r, uint32_t n) {
  uint32_t v = PeekBits(r, n);
  SkipBits(r, n);
  return v;
}

inline uint32_t ReadBit(BitReader& r) {
  if (r.count == 0) BitReaderFill(r);
  uint32_t v = static_cast<uint32_t>(r.buf) & 1u;
  r.buf >>= 1;
  r.count -= 1;
  return v;
}

// Bits consumed since the start.
inline uint64_t BitReaderConsumed(const BitReader& r) {
  return static_cast<uint64_t>(r.next) * 8u - r.count;
}

// Offset of the first word no consumed bit came from: 4 x ceil(bits consumed / 32).
inline uint64_t BitReaderEndOffset(const BitReader& r) {
  return (BitReaderConsumed(r) + 31u) / 32u * 4u;
}

// The end position as an address, never past the end of the frame's data.
inline const uint8_t* BitReaderEnd(const BitReader& r) {
  uint64_t off = BitReaderEndOffset(r);
  return r.start + (off < r.size ? static_cast<size_t>(off) : r.size);
}
