/*
 * Packs 8-bit frames and 256-colour palettes into the byte layouts that Flic chunks carry. The
 * pixel encoders write through one bounded writer, Out, whose capacity is the raw frame size; once
 * a write does not fit, the failure sticks, the loops stop and the result is -1. Counts known only
 * after a row or frame is coded are reserved first and patched later. The palette encoder stands
 * apart: it writes straight into the caller's buffer without a bounds check.
 */
#include "output/flic/flic_encoders.h"

#include <cstring>

namespace flic {
namespace {

// A bounded output: writes past the capacity mark it failed.
class Out {
 public:
  Out(uint8_t* data, int64_t capacity) : data_(data), capacity_(capacity) {}
  bool Room(int64_t n) {
    if (size_ + n > capacity_) failed_ = true;
    return !failed_;
  }
  void Byte(uint32_t v) {
    if (Room(1)) data_[size_++] = static_cast<uint8_t>(v);
  }
  void Word(uint32_t v) {
    if (Room(2)) {
      data_[size_++] = static_cast<uint8_t>(v);
      data_[size_++] = static_cast<uint8_t>(v >> 8);
    }
  }
  void Bytes(const uint8_t* src, int64_t n) {
    if (Room(n)) {
      std::memcpy(data_ + size_, src, static_cast<size_t>(n));
      size_ += n;
    }
  }
  int64_t size() const { return size_; }
  bool failed() const { return failed_; }
  // Reserves a byte or word to fill in later; returns its position.
  int64_t Mark(int64_t n) {
    const int64_t at = size_;
    for (int64_t i = 0; i < n; ++i) Byte(0);
    return at;
  }
  void PatchByte(int64_t at, uint32_t v) {
    if (!failed_) data_[at] = static_cast<uint8_t>(v);
  }
  void PatchWord(int64_t at, uint32_t v) {
    if (!failed_) {
      data_[at] = static_cast<uint8_t>(v);
      data_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  int64_t Result() const { return failed_ ? -1 : size_; }

 private:
  uint8_t* data_;
  int64_t capacity_;
  int64_t size_ = 0;
  bool failed_ = false;
};

uint16_t WordAt(const uint8_t* row, int32_t i) { return static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8)); }

// One row of the word line delta: packets up to the last changed word (last).
void WordDeltaRow(const uint8_t* now, const uint8_t* old, int32_t last, Out& out) {
  auto same = [&](int32_t i) { return WordAt(now, i) == WordAt(old, i); };
  // Both words from i on are unchanged (a place worth skipping over).
  auto two_same = [&](int32_t i) { return i + 1 <= last && same(i) && same(i + 1); };
  // Each packet is a skip byte, a signed count and data: a positive count is followed by that many
  // words, a negative one by a single word to repeat.
  const int64_t count_at = out.Mark(2);
  uint32_t packets = 0;
  int32_t pos = 0;
  while (pos <= last && !out.failed()) {
    int32_t skip = 0;
    while (pos <= last && same(pos) && skip < 127) ++pos, ++skip;
    // The skip is stored in bytes, so 127 words is the cap: 254 still fits one byte. A gap of 200
    // words becomes 254 with an empty literal, then a second packet that skips the other 73 words
    // as 146.
    out.Byte(uint32_t(skip) * 2);
    ++packets;
    if (pos > last) {  // only reached when the skip was capped just before the last change
      out.Byte(0);
      break;
    }
    if (skip == 127 && same(pos)) {  // capped skip: an empty literal, then skip on
      out.Byte(0);
      continue;
    }
    const uint16_t w = WordAt(now, pos);
    if (pos == last || WordAt(now, pos + 1) == w) {
      int32_t n = 1;
      while (pos + n <= last && n < 127 && WordAt(now, pos + n) == w && !two_same(pos + n)) ++n;
      out.Byte(static_cast<uint8_t>(-n));
      out.Word(w);
      pos += n;
    } else {
      int32_t n = 1;
      // A single unchanged word stays inside the literal, since a new packet would spend two bytes
      // on its skip and count anyway. Two unchanged words, or three equal ones ahead, end it.
      while (pos + n <= last && n < 127 && !two_same(pos + n)) {
        const int32_t i = pos + n;
        if (last - i >= 2 && WordAt(now, i) == WordAt(now, i + 1) && WordAt(now, i) == WordAt(now, i + 2)) break;
        ++n;
      }
      out.Byte(static_cast<uint32_t>(n));
      out.Bytes(now + 2 * pos, int64_t{n} * 2);
      pos += n;
    }
  }
  out.PatchWord(count_at, packets);
}

}  // namespace

// Each row is coded on its own and starts with a zero byte in the packet count's place; a reader
// ends the row by its width. The count signs are the reverse of the delta encoders: positive
// repeats one pixel, negative introduces literals. The row 5 5 5 7 8 becomes 0, 3, 5, 254, 7, 8.
int64_t EncodeByteRun(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* out_data) {
  Out out(out_data, int64_t{width} * height);
  for (int32_t y = 0; y < height && !out.failed(); ++y) {
    const uint8_t* row = pixels + int64_t{y} * width;
    out.Byte(0);
    int32_t x = 0;
    while (x < width && !out.failed()) {
      int32_t r = 1;
      while (x + r < width && r < 127 && row[x + r] == row[x]) ++r;
      if (r >= 2) {
        out.Byte(static_cast<uint32_t>(r));
        out.Byte(row[x]);
        x += r;
        if (x >= width) break;
      }
      // Literals stop before a pixel that equals its right neighbour, so n may be 0 right after a
      // run. When no run was found, the pixel differs from its neighbour or is the row's last, so
      // n is at least 1 and x moves on.
      int32_t n = 0;
      while (x + n < width && n < 127 && (x + n == width - 1 || row[x + n] != row[x + n + 1])) ++n;
      if (n > 0) {
        out.Byte(static_cast<uint8_t>(-n));
        out.Bytes(row + x, n);
        x += n;
      }
    }
  }
  return out.Result();
}

int64_t EncodeWordDelta(const uint8_t* pixels, const uint8_t* prev, int32_t width, int32_t height, uint8_t* out_data) {
  Out out(out_data, int64_t{width} * height);
  const int32_t words = width / 2;
  const int64_t lines_at = out.Mark(2);
  uint32_t lines = 0;
  int32_t pending_skip = 0;
  for (int32_t y = 0; y < height && !out.failed(); ++y) {
    const uint8_t* now = pixels + int64_t{y} * width;
    const uint8_t* old = prev + int64_t{y} * width;
    int32_t last = words - 1;
    while (last >= 0 && WordAt(now, last) == WordAt(old, last)) --last;
    // Skips for unchanged rows are held back until a changed row follows, so unchanged rows at the
    // bottom are not written, and no unchanged row is in the line count.
    if (last < 0) {
      ++pending_skip;
      continue;
    }
    while (pending_skip > 0) {
      const int32_t k = pending_skip > 16384 ? 16384 : pending_skip;
      // The top two bits of the word mark a row skip, which limits it to 16384 rows, stored as
      // 0xC000. A gap of 20000 rows is written as 0xC000 and 0xF1E0.
      out.Word(0x10000u - uint32_t(k));
      pending_skip -= k;
    }
    WordDeltaRow(now, old, last, out);
    ++lines;
  }
  if (lines > 0xFFFF) return -1;
  out.PatchWord(lines_at, lines);
  return out.Result();
}

int64_t EncodeByteDelta(const uint8_t* pixels, const uint8_t* prev, int32_t width, int32_t height, uint8_t* out_data) {
  Out out(out_data, int64_t{width} * height);
  auto last_change = [&](int32_t y) {
    const uint8_t* now = pixels + int64_t{y} * width;
    const uint8_t* old = prev + int64_t{y} * width;
    int32_t last = width - 1;
    while (last >= 0 && now[last] == old[last]) --last;
    return last;
  };
  int32_t first_row = 0, last_row = height - 1;
  while (first_row < height && last_change(first_row) < 0) ++first_row;
  while (last_row >= first_row && last_change(last_row) < 0) --last_row;
  // Identical frames return -1 here, while EncodeWordDelta would give an empty delta of two bytes.
  if (first_row >= height || first_row > 0xFFFF || height > 0xFFFF) return -1;
  out.Word(static_cast<uint32_t>(first_row));
  out.Word(static_cast<uint32_t>(last_row - first_row + 1));
  for (int32_t y = first_row; y <= last_row && !out.failed(); ++y) {
    const uint8_t* now = pixels + int64_t{y} * width;
    const uint8_t* old = prev + int64_t{y} * width;
    const int32_t last = last_change(y);
    auto unchanged4 = [&](int32_t i) {
      if (i + 3 > last) return false;
      for (int k = 0; k < 4; ++k)
        if (now[i + k] != old[i + k]) return false;
      return true;
    };
    auto equal4 = [&](int32_t i) {
      return i + 3 <= last && now[i] == now[i + 1] && now[i] == now[i + 2] && now[i] == now[i + 3];
    };
    // An unchanged row between the first and last changed ones has last at -1 and keeps a packet
    // count of 0.
    const int64_t count_at = out.Mark(1);
    uint32_t packets = 0;
    int32_t pos = 0;
    while (pos <= last && !out.failed()) {
      int32_t skip = 0;
      while (pos <= last && now[pos] == old[pos] && skip < 255) ++pos, ++skip;
      out.Byte(static_cast<uint32_t>(skip));
      ++packets;
      if (pos > last || now[pos] == old[pos]) {  // capped skip: an empty literal
        out.Byte(0);
        continue;
      }
      if (equal4(pos)) {
        int32_t n = 1;
        while (pos + n <= last && n < 127 && now[pos + n] == now[pos] && !unchanged4(pos + n)) ++n;
        out.Byte(static_cast<uint8_t>(-n));
        out.Byte(now[pos]);
        pos += n;
      } else {
        int32_t n = 1;
        while (pos + n <= last && n < 127 && !unchanged4(pos + n) && !equal4(pos + n)) ++n;
        out.Byte(static_cast<uint32_t>(n));
        out.Bytes(now + pos, n);
        pos += n;
      }
    }
    // The packet count is one byte, so a row that needs 256 packets makes the whole encoding fail
    // and the caller must choose another.
    if (packets > 255) return -1;
    out.PatchByte(count_at, packets);
  }
  return out.Result();
}

uint32_t EncodePalette(const uint8_t* now, const uint8_t* old, bool first, uint8_t* out) {
  if (std::memcmp(now, old, 768) == 0) return 0;
  uint32_t size = 2, packets = 0, index = 0;
  if (first) {
    out[size++] = 0;
    out[size++] = 0;  // 256 entries
    std::memcpy(out + size, now, 768);
    size += 768;
    packets = 1;
  } else {
    uint32_t end_of_previous = 0;
    while (index < 256) {
      if (std::memcmp(now + index * 3, old + index * 3, 3) == 0) {
        ++index;
        continue;
      }
      uint32_t n = 0;
      while (index + n < 256 && std::memcmp(now + (index + n) * 3, old + (index + n) * 3, 3) != 0) ++n;
      // The first byte is the gap since the previous changed run, not an absolute index. Changes
      // at entries 3, 4 and 10 give the packets 3, 2 and 5, 1 with their colours, 15 bytes in all
      // with the leading count.
      out[size++] = static_cast<uint8_t>(index - end_of_previous);
      out[size++] = static_cast<uint8_t>(n);  // 256 is written as 0
      std::memcpy(out + size, now + index * 3, n * 3);
      size += n * 3;
      ++packets;
      index += n;
      end_of_previous = index;
    }
  }
  out[0] = static_cast<uint8_t>(packets);
  out[1] = static_cast<uint8_t>(packets >> 8);
  return size;
}

}  // namespace flic
