#include <algorithm>
#include <cstring>

#include "veld/bits/code_tree.h"
#include "veld/dsp/dsp.h"
#include "veld/video/coef_reader.h"
#include "veld/video/quant_tables.h"
#include "veld/video/scan_tables.h"
#include "veld/video/transform.h"
#include "veld/video/video_decoder.h"
#include "veld/video/video_levels.h"

using namespace veld::video;

namespace {

// A motion-offset tree with the sign bit after a non-zero value folded in.
struct OffsetTable {
  uint32_t bits;          // the longest code with its sign
  uint16_t lookup[256];   // next `bits` bits -> bits used (bits 0-3), signed value (bits 8-15)
  uint32_t pairs[1024];   // next 10 bits -> bits used (bits 0-7, so that the shift takes them
                          // as they are), the offsets (bits 8-15 and 16-23), offsets read
                          // (1 or 2, bits 24-25)
};

void BuildOffsetTable(const CodeTree& tree, OffsetTable* t) {
  t->bits = tree.bits + 1u;
  const uint32_t low = (1u << tree.bits) - 1u;
  for (uint32_t k = 0; k < (1u << t->bits); ++k) {
    const uint32_t e = tree.lookup[k & low];
    const uint32_t len = e >> 4, v = e & 15u;
    const uint32_t negative = v != 0 && ((k >> len) & 1u);
    const uint32_t value = negative ? static_cast<uint32_t>(-static_cast<int32_t>(v)) : v;
    t->lookup[k] = static_cast<uint16_t>((value & 0xFFu) << 8 | (len + (v != 0)));
  }
  const uint32_t mask = (1u << t->bits) - 1u;
  for (uint32_t k = 0; k < 1024; ++k) {
    // A code is known from its own bits alone, so the zeros shifted in past bit 9 do not
    // matter when the second code ends by bit 9.
    const uint32_t e0 = t->lookup[k & mask], u0 = e0 & 15u;
    const uint32_t e1 = t->lookup[(k >> u0) & mask], u1 = e1 & 15u;
    t->pairs[k] = u0 + u1 <= 10 ? (u0 + u1) | (e0 >> 8) << 8 | (e1 >> 8) << 16 | 2u << 24
                                : u0 | (e0 >> 8) << 8 | 1u << 24;
  }
}

struct Stream {
  uint8_t* buf;
  uint32_t cap;  // values that fit the buffer
  uint32_t pos, end;
  uint32_t width;
  bool closed;
};

struct Plane {
  BitReader r;
  Stream s[VELD_STREAM_COUNT];
  CodeTree types, subtypes, colour_high[16], colour_low, patterns, dx, dy, runs;
  OffsetTable dx_offsets, dy_offsets;  // built on first use (bits 0 until then)
  uint32_t prev_high;
  bool old_colours;
  bool bad;  // a value was missing: the plane stops after the current block
};

// An empty stream yields 0 and raises bad, so callers can take a group of values and test the flag
// once afterwards.
inline uint32_t Take(Plane& p, int i) {
  Stream& s = p.s[i];
  if (s.pos >= s.end) {
    p.bad = true;
    return 0;
  }
  return s.buf[s.pos++];
}

inline uint32_t TakeDc(Plane& p, int i) {
  Stream& s = p.s[i];
  if (s.pos >= s.end) {
    p.bad = true;
    return 0;
  }
  uint16_t v;
  std::memcpy(&v, s.buf + 2 * s.pos++, 2);
  return v;
}

inline uint8_t DecodeColour(Plane& p) {
  uint32_t h = DecodeSymbol(p.r, p.colour_high[p.prev_high]);
  uint32_t l = DecodeSymbol(p.r, p.colour_low);
  p.prev_high = h;
  uint32_t v = h << 4 | l;
  return p.old_colours ? veld::video::MapOldColour(v) : static_cast<uint8_t>(v);
}

// A zero magnitude has no sign bit in the stream; reading one would shift everything after it.
inline uint32_t ReadSignedOffset(BitReader& r, uint32_t m) {
  return (m != 0 && ReadBit(r)) ? static_cast<uint32_t>(-static_cast<int32_t>(m)) : m;
}

// The stream refills below read value after value: they refill without a branch (a test
// on the bits held mispredicts there), which leaves at least 56 bits in hand, and take
// as many values from them as surely fit.
inline uint32_t PeekRefilled(BitReader& r, uint32_t n) {
  BitReaderRefill(r);
  return static_cast<uint32_t>(r.buf) & ((1u << n) - 1u);
}

// n magnitude bits (n <= 15), then a sign bit when the magnitude is not 0, from bits in
// hand (n + 1 at least), without a branch on the bits: the sign is applied as
// (m ^ -1) + 1 or (m ^ 0) + 0.
inline uint32_t ReadSignedValueInHand(BitReader& r, uint32_t n) {
  const uint32_t x = static_cast<uint32_t>(r.buf) & ((2u << n) - 1u);
  const uint32_t m = x & ((1u << n) - 1u);
  const uint32_t nonzero = m != 0;
  const uint32_t negative = (x >> n) & nonzero;
  SkipBits(r, n + nonzero);
  return (m ^ (0u - negative)) + negative;
}

inline uint32_t ReadSignedValueRefilled(BitReader& r, uint32_t n) {
  BitReaderRefill(r);
  return ReadSignedValueInHand(r, n);
}

// Refills stream i. Returns false when the count does not fit the buffer.
bool Refill(Plane& p, int i) {
  Stream& s = p.s[i];
  BitReader& r = p.r;
  uint32_t count = ReadBits(r, s.width);
  if (count == 0) {
    s.closed = true;
    return true;
  }
  if (count > s.cap) return false;
  uint8_t* b = s.buf;
  switch (i) {
    case kStreamTypes:
    case kStreamSubTypes: {
      if (ReadBit(r)) {
        std::memset(b, static_cast<int>(ReadBits(r, 4)), count);
        break;
      }
      const CodeTree& t = i == kStreamTypes ? p.types : p.subtypes;
      uint32_t last = 0;
      const uint32_t mask = (1u << t.bits) - 1u;
      for (uint32_t n = 0; n < count;) {
        // Eight codes of at most seven bits from one refill.
        BitReaderRefill(r);
        for (int k = 0; k < 8 && n < count; ++k) {
          const uint32_t e = t.lookup[static_cast<uint32_t>(r.buf) & mask];
          SkipBits(r, e >> 4);
          const uint32_t v = e & 15u;
          if (v < kTypeRunSymbol) {
            b[n++] = static_cast<uint8_t>(v);
            last = v;
          } else {
            uint32_t run = kTypeRunLengths[v - kTypeRunSymbol];
            if (run > count - n) run = count - n;
            std::memset(b + n, static_cast<int>(last), run);
            n += run;
          }
        }
      }
      break;
    }
    case kStreamColours:
      if (ReadBit(r)) {
        std::memset(b, DecodeColour(p), count);
      } else {
        for (uint32_t n = 0; n < count; ++n) b[n] = DecodeColour(p);
      }
      break;
    case kStreamPatterns:
      for (uint32_t n = 0; n < count; ++n) {
        uint32_t lo = DecodeSymbol(r, p.patterns);
        uint32_t hi = DecodeSymbol(r, p.patterns);
        b[n] = static_cast<uint8_t>(hi << 4 | lo);
      }
      break;
    case kStreamDx:
    case kStreamDy: {
      if (ReadBit(r)) {
        uint32_t v = ReadSignedOffset(r, ReadBits(r, 4));
        std::memset(b, static_cast<int>(v & 0xFF), count);
        break;
      }
      OffsetTable& t = i == kStreamDx ? p.dx_offsets : p.dy_offsets;
      if (!t.bits) BuildOffsetTable(i == kStreamDx ? p.dx : p.dy, &t);
      uint32_t n = 0;
      while (n + 1 < count) {  // two at a time while two are wanted
        // Five look-ups of at most ten bits from one refill.
        BitReaderRefill(r);
        for (int k = 0; k < 5 && n + 1 < count; ++k) {
          const uint32_t e = t.pairs[static_cast<uint32_t>(r.buf) & 1023u];
          SkipBits(r, e & 0xFFu);
          b[n] = static_cast<uint8_t>(e >> 8);
          b[n + 1] = static_cast<uint8_t>(e >> 16);  // overwritten next when only one was read
          n += e >> 24;
        }
      }
      if (n < count) {
        const uint32_t e = t.lookup[PeekBits(r, 8) & ((1u << t.bits) - 1u)];
        SkipBits(r, e & 15u);
        b[n] = static_cast<uint8_t>(e >> 8);
      }
      break;
    }
    case kStreamIntraDc:
    case kStreamInterDc: {
      uint32_t prev = i == kStreamIntraDc ? ReadBits(r, 11) : ReadSignedOffset(r, ReadBits(r, 10));
      uint16_t v16 = static_cast<uint16_t>(prev);
      std::memcpy(b, &v16, 2);
      for (uint32_t n = 1; n < count;) {
        const uint32_t len = PeekRefilled(r, 4);
        SkipBits(r, 4);
        uint32_t group_end = n + 8 < count ? n + 8 : count;
        if (len <= 5) {  // the group's values, at most six bits each, are in hand (4 + 48 bits)
          for (; n < group_end; ++n) {
            if (len) prev += ReadSignedValueInHand(r, len);
            v16 = static_cast<uint16_t>(prev);
            std::memcpy(b + 2 * n, &v16, 2);
          }
          continue;
        }
        for (; n < group_end; ++n) {
          prev += ReadSignedValueRefilled(r, len);
          v16 = static_cast<uint16_t>(prev);
          std::memcpy(b + 2 * n, &v16, 2);
        }
      }
      break;
    }
    default:
      if (ReadBit(r)) {
        std::memset(b, static_cast<int>(ReadBits(r, 4)), count);
      } else {
        for (uint32_t n = 0; n < count; ++n) b[n] = static_cast<uint8_t>(DecodeSymbol(r, p.runs));
      }
      break;
  }
  s.pos = 0;
  s.end = count;
  return true;
}

// Zeros a coefficient block with eight 16-byte stores. Left to themselves, compilers make
// this a string instruction whose start-up costs more than the stores.
inline void ClearCoefficients(int16_t coef[64]) {
#pragma GCC unroll 8
  for (int k = 0; k < 64; k += 8) {
    const uint64_t zero[2] = {0, 0};
    std::memcpy(coef + k, zero, sizeof(zero));
  }
}

inline void Copy8x8(uint8_t* dst, const uint8_t* src, int32_t pitch) {
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * pitch, src + r * pitch, 8);
}

// n blocks side by side (src and dst do not overlap).
inline void CopyBlocks(uint8_t* dst, const uint8_t* src, int32_t pitch, int32_t n) {
  switch (n) {
    case 1: Copy8x8(dst, src, pitch); break;
    case 2:
      for (int r = 0; r < 8; ++r) std::memcpy(dst + r * pitch, src + r * pitch, 16);
      break;
    default:
      for (int r = 0; r < 8; ++r) std::memcpy(dst + r * pitch, src + r * pitch, static_cast<size_t>(8 * n));
      break;
  }
}

// The number of values after the current one in stream s, up to `most`, equal to v
// (eight values at a time while eight are there).
inline int32_t RunAhead(const Stream& s, uint32_t v, int32_t most) {
  const uint32_t left = s.end - s.pos;
  if (static_cast<uint32_t>(most) > left) most = static_cast<int32_t>(left);
  const uint8_t* b = s.buf + s.pos;
  const uint64_t all = 0x0101010101010101ull * (v & 0xFF);
  int32_t n = 0;
  while (n + 8 <= most) {
    uint64_t w;
    std::memcpy(&w, b + n, 8);
    w ^= all;
    if (w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return n + __builtin_clzll(w) / 8;
#else
      return n + __builtin_ctzll(w) / 8;
#endif
    }
    n += 8;
  }
  while (n < most && b[n] == v) ++n;
  return n;
}

inline void Fill8x8(uint8_t* dst, int32_t pitch, uint8_t c) {
  for (int r = 0; r < 8; ++r) std::memset(dst + r * pitch, c, 8);
}

inline void Store8x8(uint8_t* dst, int32_t pitch, const uint8_t s[64]) {
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * pitch, s + r * 8, 8);
}

// Run fill into 64 samples (row-major).
void RunFill(Plane& p, uint8_t out[64]) {
  const uint8_t* scan = kRunScan[ReadBits(p.r, 4)];
  uint32_t i = 0;
  while (i < 63) {
    uint32_t fill = ReadBit(p.r);
    uint32_t n = Take(p, kStreamRuns) + 1;
    if (n > 64 - i) n = 64 - i;  // runs never pass position 64
    if (fill) {
      uint8_t c = static_cast<uint8_t>(Take(p, kStreamColours));
      for (uint32_t k = 0; k < n; ++k) out[scan[i + k]] = c;
    } else {
      for (uint32_t k = 0; k < n; ++k) out[scan[i + k]] = static_cast<uint8_t>(Take(p, kStreamColours));
    }
    i += n;
    if (p.bad) return;
  }
  if (i == 63) out[scan[63]] = static_cast<uint8_t>(Take(p, kStreamColours));
}

void PatternBlock(Plane& p, uint8_t out[64]) {
  uint8_t c[2];
  c[0] = static_cast<uint8_t>(Take(p, kStreamColours));
  c[1] = static_cast<uint8_t>(Take(p, kStreamColours));
  for (int r = 0; r < 8; ++r) {
    uint32_t bits = Take(p, kStreamPatterns);
    for (int j = 0; j < 8; ++j) out[r * 8 + j] = c[(bits >> j) & 1];
  }
}

void RawBlock(Plane& p, uint8_t out[64]) {
  Stream& s = p.s[kStreamColours];
  if (s.end - s.pos >= 64) {
    std::memcpy(out, s.buf + s.pos, 64);
    s.pos += 64;
    return;
  }
  for (int k = 0; k < 64; ++k) out[k] = static_cast<uint8_t>(Take(p, kStreamColours));
}

// Intra coefficients: DC from the stream, the rest from the bit stream, then q, and the
// transform into 64 samples (a block with only a DC is one sample value).
void IntraBlock(Plane& p, int16_t coef[64], uint8_t out[64]) {
  ClearCoefficients(coef);
  coef[0] = static_cast<int16_t>(static_cast<uint16_t>(TakeDc(p, kStreamIntraDc)));
  const bool ac = TransformReadCoefficients(p.r, coef);
  const uint32_t* t = QuantIntraTable(static_cast<int>(ReadBits(p.r, 4)));
  if (ac)
    TransformBlock(coef, t, out);
  else
    std::memset(out, TransformDcSample(coef[0], t), 64);
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

extern "C" const uint8_t* DecodePlane(const uint8_t* payload, const uint8_t* payload_end, uint8_t* dst,
                                      const uint8_t* ref, int32_t width, int32_t height, int32_t pitch,
                                      uint8_t* block_map, int32_t map_stride, int32_t cell_step,
                                      VeldStreamBuffers* streams, uint32_t movie_flags,
                                      uint32_t* out_count) {
  Plane p;
  BitReaderStart(&p.r, payload, payload_end);
  for (int i = 0; i < VELD_STREAM_COUNT; ++i) {
    Stream& s = p.s[i];
    s.buf = streams->Buffer[i];
    s.cap = IsDcStream(i) ? streams->Size[i] / 2 : streams->Size[i];
    if (!s.buf) s.cap = 0;
    s.pos = s.end = 0;
    s.width = static_cast<uint32_t>(veld::video::CountFieldWidth(i, width));
    s.closed = false;
  }
  p.prev_high = 0;
  p.dx_offsets.bits = p.dy_offsets.bits = 0;
  p.old_colours = (movie_flags & VELD_REV_OLDCODES) != 0;
  p.bad = false;

  ReadCodeTree(p.r, &p.types);
  ReadCodeTree(p.r, &p.subtypes);
  for (int h = 0; h < 16; ++h) ReadCodeTree(p.r, &p.colour_high[h]);
  ReadCodeTree(p.r, &p.colour_low);
  ReadCodeTree(p.r, &p.patterns);
  ReadCodeTree(p.r, &p.dx);
  ReadCodeTree(p.r, &p.dy);
  ReadCodeTree(p.r, &p.runs);

  const veld::dsp::DspFunctions& dsp = veld::dsp::DspGet();
  const int32_t cols = width / 8, rows = height / 8;
  const bool same_set = dst == ref;
  uint32_t count = 0;
  uint8_t* map_row = block_map;
  const int32_t cells = MapCells(cols, cell_step);
  alignas(16) int16_t coef[64];
  alignas(16) uint8_t tmp[64];

  for (int32_t row = 0; row < rows && !p.bad; ++row) {
    for (int i = 0; i < VELD_STREAM_COUNT; ++i) {
      Stream& s = p.s[i];
      if (s.pos >= s.end && !s.closed && !Refill(p, i)) {
        p.bad = true;
        break;
      }
    }
    if (p.bad) break;
    const int32_t y = row * 8;
    const bool odd_row = (y & 8) != 0;
    uint8_t* drow = dst + static_cast<intptr_t>(y) * pitch;
    const uint8_t* rrow = ref + static_cast<intptr_t>(y) * pitch;
    for (int32_t c = 0; c < cols;) {
      const uint32_t type = Take(p, kStreamTypes);
      if (p.bad) break;
      const int32_t x = c * 8;
      const int32_t cell = MapCell(c, cell_step);
      uint8_t* d = drow + x;
      switch (type) {
        case kBlockSkip: {
          // The skips that follow in this row go with this one.
          Stream& ts = p.s[kStreamTypes];
          const int32_t n = 1 + RunAhead(ts, kBlockSkip, cols - c - 1);
          ts.pos += static_cast<uint32_t>(n - 1);
          if (!same_set) CopyBlocks(d, rrow + x, pitch, n);
          for (int32_t k = 0; k < n; ++k) count += map_row[MapCell(c + k, cell_step)] == 0;
          c += n;
          continue;
        }
        case kBlockScaled: {  // covers this column and the next
          if (!odd_row) {
            const uint32_t sub = Take(p, kStreamSubTypes);
            const int32_t w = width - x < 16 ? width - x : 16;
            const int32_t h = height - y < 16 ? height - y : 16;
            switch (sub) {
              case kBlockRun: RunFill(p, tmp); break;
              case kBlockIntra: IntraBlock(p, coef, tmp); break;
              case kBlockFill: std::memset(tmp, static_cast<int>(Take(p, kStreamColours)), 64); break;
              case kBlockPattern: PatternBlock(p, tmp); break;
              case kBlockRaw: RawBlock(p, tmp); break;
              default: break;
            }
            if (p.bad) break;
            if (IsScaledSubType(sub)) PutDoubled(tmp, d, pitch, w, h);
          }
          MarkScaledBlock(map_row, c, cell_step, cells);
          c += 2;
          continue;
        }
        case kBlockMotion:
        case kBlockResidue:
        case kBlockInter: {
          const int32_t sx = Clamp(x + static_cast<int8_t>(Take(p, kStreamDx)), 0, width - 8);
          const int32_t sy = Clamp(y + static_cast<int8_t>(Take(p, kStreamDy)), 0, height - 8);
          const uint8_t* src = ref + static_cast<intptr_t>(sy) * pitch + sx;
          if (type == kBlockMotion && !same_set) {
            // Motion blocks that follow in this row with the same offset and an
            // unclamped source are one copy.
            if (p.bad) {  // a missing offset: this block as read, then the plane stops
              Copy8x8(d, src, pitch);
              map_row[cell] = 1;
              break;
            }
            Stream& ts = p.s[kStreamTypes];
            const Stream& xs = p.s[kStreamDx];
            const Stream& ys = p.s[kStreamDy];
            int32_t n = 1;
            const int32_t dx = static_cast<int8_t>(xs.buf[xs.pos - 1]);
            if (sx == x + dx) {
              int32_t most = RunAhead(ts, kBlockMotion, cols - c - 1);
              if (most) most = RunAhead(xs, xs.buf[xs.pos - 1], most);
              if (most) most = RunAhead(ys, ys.buf[ys.pos - 1], most);
              // sources stay inside while x + 8 * n + dx <= width - 8
              const int32_t room = (width - 8 - sx) / 8;
              n = 1 + std::min(most, room);
            }
            ts.pos += static_cast<uint32_t>(n - 1);
            p.s[kStreamDx].pos += static_cast<uint32_t>(n - 1);
            p.s[kStreamDy].pos += static_cast<uint32_t>(n - 1);
            CopyBlocks(d, src, pitch, n);
            for (int32_t k = 0; k < n; ++k) map_row[MapCell(c + k, cell_step)] = 1;
            c += n;
            continue;
          }
          if (type == kBlockMotion) {
            if (same_set) {
              for (int r = 0; r < 8; ++r) std::memcpy(tmp + r * 8, src + r * pitch, 8);
              Store8x8(d, pitch, tmp);
            } else {
              Copy8x8(d, src, pitch);
            }
          } else if (type == kBlockResidue) {
            int32_t residue[64] = {};
            TransformReadResidue(p.r, residue, ReadBits(p.r, 7));
            TransformResidueAdd(residue, d, src, pitch);
          } else {
            ClearCoefficients(coef);
            coef[0] = static_cast<int16_t>(static_cast<uint16_t>(TakeDc(p, kStreamInterDc)));
            const bool ac = TransformReadCoefficients(p.r, coef);
            const uint32_t* t = QuantInterTable(static_cast<int>(ReadBits(p.r, 4)));
            if (p.bad) break;
            if (ac)
              dsp.itx8x8_add(coef, t, d, src, pitch);
            else
              dsp.add_const8x8(d, src, pitch, TransformDcSample(coef[0], t));
          }
          map_row[cell] = 1;
          break;
        }
        case kBlockRun:
          RunFill(p, tmp);
          if (p.bad) break;
          Store8x8(d, pitch, tmp);
          map_row[cell] = 1;
          break;
        case kBlockIntra:
          IntraBlock(p, coef, tmp);
          if (p.bad) break;
          Store8x8(d, pitch, tmp);
          map_row[cell] = 1;
          break;
        case kBlockFill:
          Fill8x8(d, pitch, static_cast<uint8_t>(Take(p, kStreamColours)));
          map_row[cell] = 1;
          break;
        case kBlockPattern:
          PatternBlock(p, tmp);
          if (p.bad) break;
          Store8x8(d, pitch, tmp);
          map_row[cell] = 1;
          break;
        case kBlockRaw:
          RawBlock(p, tmp);
          if (p.bad) break;
          Store8x8(d, pitch, tmp);
          map_row[cell] = 1;
          break;
        default:  // 10, 11 and anything else: untouched, not marked
          break;
      }
      if (p.bad) break;
      ++c;
    }
    if (MapRowDone(row, cell_step)) map_row += map_stride;
  }
  if (out_count) *out_count = count;
  return BitReaderEnd(p.r);
}
