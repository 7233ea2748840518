/*
 * Decodes one chunk's data at a time into an 8-bit picture or a 256-entry RGB palette, both owned
 * by the caller. ApplyChunk picks the decoder by type and hands it a Cursor; the run decoders turn
 * counts from the data into writes through Row, which clips them to the width, while row checks
 * keep y below the height. Delta chunks touch only the pixels they name, so the buffer must still
 * hold the previous picture and chunks must be applied in file order. When the data runs out a
 * decoder stops quietly and what it has written stays.
 */
#include "input/flic/flic_chunks.h"

#include <cstring>

namespace flic {
namespace {

// A read cursor over one chunk's data: every read past the end yields nothing and marks
// the cursor exhausted, so decoders stop instead of reading outside the chunk.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  // Compares n with the bytes left instead of forming p_ + n, which could run past the buffer or
  // wrap for a large n.
  bool Has(size_t n) const { return static_cast<size_t>(end_ - p_) >= n; }
  bool Done() const { return p_ >= end_; }
  bool Byte(uint8_t& v) {
    if (!Has(1)) return Exhaust();
    v = *p_++;
    return true;
  }
  bool Word(uint16_t& v) {
    if (!Has(2)) return Exhaust();
    v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return true;
  }
  // n bytes in place; false (and exhausted) when fewer remain.
  const uint8_t* Take(size_t n) {
    if (!Has(n)) {
      Exhaust();
      return nullptr;
    }
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  bool Exhaust() {
    // Jumping to the end makes Done() true for the loops above; a lone byte left when a Word was
    // wanted is dropped too.
    p_ = end_;
    return false;
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

// Writes into one row of the picture, dropping whatever falls outside its width.
struct Row {
  uint8_t* pixels;
  int32_t width;
  void Copy(int64_t x, const uint8_t* src, int64_t n) const {
    if (x < 0 || n <= 0 || x >= width) return;
    // At width 320, x 318 and n 5 only 2 bytes are copied; callers still advance x by the full n,
    // so later packets keep their place.
    const int64_t m = x + n > width ? width - x : n;
    std::memcpy(pixels + x, src, static_cast<size_t>(m));
  }
  void Fill(int64_t x, uint8_t v, int64_t n) const {
    if (x < 0 || n <= 0 || x >= width) return;
    const int64_t m = x + n > width ? width - x : n;
    std::memset(pixels + x, v, static_cast<size_t>(m));
  }
  // n counts pairs, not pixels. A pair starting in the last column writes lo and loses hi.
  void FillWord(int64_t x, uint8_t lo, uint8_t hi, int64_t n) const {
    for (int64_t i = 0; i < n && x < width; ++i) {
      if (x >= 0) pixels[x] = lo;
      if (x + 1 >= 0 && x + 1 < width) pixels[x + 1] = hi;
      x += 2;
    }
  }
};

// Does not check y: callers must keep it below the height before they use the row. The 64-bit y
// keeps the product with pitch from overflowing.
Row RowAt(const FrameView& f, int64_t y) { return Row{f.pixels + y * f.pitch, f.width}; }

void Palette(Cursor c, uint8_t* palette, bool six_bit) {
  uint16_t packets = 0;
  if (!c.Word(packets)) return;
  // The index carries over from packet to packet: skip 2 with count 3 sets entries 2 to 4, and a
  // following skip of 1 goes on at entry 6.
  uint32_t index = 0;
  for (uint32_t p = 0; p < packets; ++p) {
    uint8_t skip = 0, count = 0;
    if (!c.Byte(skip) || !c.Byte(count)) return;
    index += skip;
    const uint32_t n = count == 0 ? 256 : count;
    // The packet's colours are taken as a block, so a packet that is cut short changes none of its
    // entries.
    const uint8_t* rgb = c.Take(size_t{n} * 3);
    if (!rgb) return;
    for (uint32_t i = 0; i < n; ++i, ++index) {
      if (index >= 256) return;
      for (int k = 0; k < 3; ++k) {
        uint32_t v = rgb[i * 3 + k];
        if (six_bit) {
          // Scales 0..63 to 0..255 with rounding: 32 gives 8191 / 63 = 130 and 63 gives 255. A
          // byte above 63 would exceed 255 and is capped below.
          v = (v * 255 + 31) / 63;
          if (v > 255) v = 255;
        }
        palette[index * 3 + k] = static_cast<uint8_t>(v);
      }
    }
  }
}

void ByteRun(Cursor c, const FrameView& f) {
  for (int32_t y = 0; y < f.height && !c.Done(); ++y) {
    const Row row = RowAt(f, y);
    uint8_t ignored = 0;
    // The first byte of each row is read only to step over it; the row ends when x reaches the
    // width.
    c.Byte(ignored);
    int64_t x = 0;
    while (x < f.width && !c.Done()) {
      uint8_t b = 0;
      c.Byte(b);
      // The byte is signed: 0x05 repeats one value 5 times, 0xFB (-5) copies 5 literal bytes.
      // DeltaFli and DeltaFlc use the signs the other way round. A 0 does nothing, but its byte is
      // consumed, so the loop still moves on.
      const int8_t count = static_cast<int8_t>(b);
      if (count > 0) {
        uint8_t v = 0;
        if (!c.Byte(v)) return;
        row.Fill(x, v, count);
        x += count;
      } else if (count < 0) {
        const uint8_t* src = c.Take(static_cast<size_t>(-count));
        if (!src) return;
        row.Copy(x, src, -count);
        x -= count;
      }
    }
  }
}

void DeltaFli(Cursor c, const FrameView& f) {
  uint16_t skip_rows = 0, rows = 0;
  if (!c.Word(skip_rows) || !c.Word(rows)) return;
  for (int64_t y = skip_rows, end = int64_t{skip_rows} + rows; y < end && !c.Done(); ++y) {
    const bool inside = y < f.height;
    // Rows below the picture are still parsed to keep the cursor in step; their width of 0 makes
    // Copy and Fill return before they touch the null pointer.
    const Row row = inside ? RowAt(f, y) : Row{nullptr, 0};
    uint8_t packets = 0;
    c.Byte(packets);
    int64_t x = 0;
    for (uint32_t p = 0; p < packets; ++p) {
      uint8_t skip = 0, b = 0;
      if (!c.Byte(skip) || !c.Byte(b)) return;
      x += skip;
      const int8_t count = static_cast<int8_t>(b);
      // A count of 0 copies nothing and leaves only the skip, which lets packets cross gaps wider
      // than 255 pixels.
      if (count >= 0) {
        const uint8_t* src = c.Take(static_cast<size_t>(count));
        if (!src) return;
        row.Copy(x, src, count);
        x += count;
      } else {
        uint8_t v = 0;
        if (!c.Byte(v)) return;
        row.Fill(x, v, -count);
        x -= count;
      }
    }
  }
}

void DeltaFlc(Cursor c, const FrameView& f) {
  uint16_t lines = 0;
  if (!c.Word(lines)) return;
  int64_t y = 0;
  // Counts only lines that carry a packet count; rows passed over by skip words are not part of
  // it.
  for (uint32_t l = 0; l < lines && !c.Done(); ++l) {
    uint16_t word = 0;
    if (!c.Word(word)) return;
    // Opcode words before the packet count: row skips and the odd last pixel.
    while (word & 0x8000) {
      if (word & 0x4000) {
        // With both top bits set the word is a negative 16-bit row count: 0xFFFE moves y down by
        // 2.
        y += 0x10000 - word;
      } else if (y < f.height && f.width > 0) {
        // The cast keeps the low byte as the pixel, so 0x8041 stores 0x41 in the last column. This
        // write bypasses Row and therefore needs the check above.
        f.pixels[y * f.pitch + f.width - 1] = static_cast<uint8_t>(word);
      }
      if (!c.Word(word)) return;
    }
    const bool inside = y < f.height;
    const Row row = inside ? RowAt(f, y) : Row{nullptr, 0};
    int64_t x = 0;
    for (uint32_t p = 0; p < word; ++p) {
      uint8_t skip = 0, b = 0;
      if (!c.Byte(skip) || !c.Byte(b)) return;
      x += skip;
      const int8_t count = static_cast<int8_t>(b);
      if (count > 0) {
        // Counts are in pixel pairs here, so 3 takes 6 bytes, while skip is still in single
        // pixels.
        const uint8_t* src = c.Take(size_t(count) * 2);
        if (!src) return;
        row.Copy(x, src, int64_t{count} * 2);
        x += int64_t{count} * 2;
      } else if (count < 0) {
        const uint8_t* w = c.Take(2);
        if (!w) return;
        row.FillWord(x, w[0], w[1], -count);
        x -= int64_t{count} * 2;
      }
    }
    ++y;
  }
}

void Copy(Cursor c, const FrameView& f) {
  for (int32_t y = 0; y < f.height; ++y) {
    // Rows are packed at width bytes in the data but stand pitch bytes apart in the buffer, so
    // they are copied one by one.
    const uint8_t* src = c.Take(static_cast<size_t>(f.width));
    if (!src) return;
    RowAt(f, y).Copy(0, src, f.width);
  }
}

}  // namespace

bool ApplyChunk(uint16_t type, const uint8_t* data, size_t size, const FrameView& frame, uint8_t* palette) {
  const Cursor c(data, size);
  switch (type) {
    case kColor256:
      Palette(c, palette, false);
      // True is returned even if the data ended early, since some entries may already have
      // changed.
      return true;
    case kColor64:
      Palette(c, palette, true);
      return true;
    case kDeltaFlc:
      DeltaFlc(c, frame);
      break;
    case kDeltaFli:
      DeltaFli(c, frame);
      break;
    case kBlack:
      // Needs no chunk data: it sets index 0, whose colour is whatever the palette holds there.
      for (int32_t y = 0; y < frame.height; ++y) RowAt(frame, y).Fill(0, 0, frame.width);
      break;
    case kByteRun:
      ByteRun(c, frame);
      break;
    case kCopy:
      Copy(c, frame);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace flic
