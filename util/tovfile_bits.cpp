// The bit layer of TOVFile: fields of 1 to 32 bits, least significant bit first. The common
// case (buffer in the right mode with room for a 32-bit field) is handled inline; the rest
// goes through byte transfers.
#include <cstring>

#include "util/endian.h"
#include "util/tovfile.h"
#include "util/tovfile_internal.h"

using namespace veld::util::tovfile;

namespace {

// A shift by 32 is undefined for a 32-bit value, so full width is chosen apart; Mask(5) is 31.
constexpr uint32_t Mask(uint32_t bits) { return bits >= 32 ? ~0u : (1u << bits) - 1u; }

using veld::LoadLE32;
using veld::StoreLE32;

// The bytes start as zero, so whatever a short read leaves unfilled counts as 0 in the result.
// Going through TOVFileGet also merges in bits still pending.
uint32_t GetLE(TOVFile* f, uint32_t bytes) {
  uint8_t b[4] = {0, 0, 0, 0};
  TOVFileGet(f, b, bytes);
  return LoadLE32(b);
}

void PutLE(TOVFile* f, uint32_t value, uint32_t bytes) {
  uint8_t b[4];
  StoreLE32(b, value);
  TOVFilePut(f, b, bytes);
}

bool ReadableRun(const TOVFile* f, uint32_t bytes) {
  return f->mode == kReading && f->buffer && f->buffer_fill - f->buffer_index >= bytes;
}

bool WritableRun(const TOVFile* f, uint32_t bytes) {
  return f->mode == kWriting && f->buffer && f->buffer_size - f->buffer_index >= bytes;
}

}  // namespace

// Reads the raw bytes into dest, then shifts them in place when n bits of pending_byte are already
// used. With n = 3, each result byte takes the upper 5 bits of the byte before it and the lower 3
// of its own raw byte. Whole bytes leave the bit position alone, so bit_count stays.
extern "C" uint32_t TOVFileGet(TOVFile* f, void* dest, uint32_t count) {
  if (Closed(f) || count == 0) return 0;
  ToReading(f);
  const uint32_t got = TOVFileGetNB(f, dest, count);
  const uint32_t n = f->bit_count;
  if (n && got) {
    auto* out = static_cast<uint8_t*>(dest);
    uint32_t pending = f->pending_byte;
    for (uint32_t i = 0; i < got; ++i) {
      // Kept before out[i] is overwritten: the next byte needs its upper bits.
      const uint32_t raw = out[i];
      out[i] = uint8_t((pending >> n) | (raw << (8 - n)));
      pending = raw;
    }
    f->pending_byte = pending;
  }
  return got;
}

extern "C" uint32_t TOVFileGet8(TOVFile* f) {
  if (Closed(f)) return 0;
  if (f->bit_count == 0 && ReadableRun(f, 1)) return f->buffer[f->buffer_index++];
  return GetLE(f, 1);
}

extern "C" uint32_t TOVFileGet16(TOVFile* f) {
  if (Closed(f)) return 0;
  if (f->bit_count == 0 && ReadableRun(f, 2)) {
    const uint8_t* p = f->buffer + f->buffer_index;
    f->buffer_index += 2;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
  }
  return GetLE(f, 2);
}

extern "C" uint32_t TOVFileGet32(TOVFile* f) {
  if (Closed(f)) return 0;
  if (f->bit_count == 0 && ReadableRun(f, 4)) {
    const uint32_t v = LoadLE32(f->buffer + f->buffer_index);
    f->buffer_index += 4;
    return v;
  }
  return GetLE(f, 4);
}

extern "C" uint32_t TOVFileGetBits(TOVFile* f, uint32_t bits) {
  if (Closed(f) || bits == 0 || bits > 32) return 0;
  // Asks for 4 bytes even for a short field, because LoadLE32 below reads that many.
  if (ReadableRun(f, 4)) {
    const uint8_t* p = f->buffer + f->buffer_index;
    const uint32_t used = f->bit_count;
    if (used == 0) {
      // The field starts at a byte boundary of the buffer.
      const uint32_t value = LoadLE32(p) & Mask(bits);
      // The index also passes a byte that is only partly used; pending_byte keeps it for the next
      // read. For bits = 11 the index moves by 2, bit_count becomes 3 and p[1] is kept.
      f->buffer_index += (bits + 7) >> 3;
      f->bit_count = bits & 7;
      if (f->bit_count) f->pending_byte = p[bits >> 3];
      return value;
    }
    const uint32_t avail = 8 - used;
    const uint32_t low = f->pending_byte >> used;
    if (bits <= avail) {
      f->bit_count = (used + bits) & 7;
      return low & Mask(bits);
    }
    const uint32_t more = bits - avail;  // bits taken from the buffer, 1-31
    const uint32_t value = uint32_t((uint64_t(LoadLE32(p)) << avail) | low) & Mask(bits);
    // For used = 3 and bits = 12, avail is 5 and more is 7: the index moves by 1, bit_count
    // becomes 7 and p[0] stays pending.
    f->buffer_index += (more + 7) >> 3;
    f->bit_count = more & 7;
    if (f->bit_count) f->pending_byte = p[more >> 3];
    return value;
  }
  ToReading(f);
  switch (bits) {
    case 32: return TOVFileGet32(f);
    case 24: return GetLE(f, 3);
    case 16: return TOVFileGet16(f);
    case 8: return TOVFileGet8(f);
    default: break;
  }
  // Whole bytes come first and form the low part. For bits = 13 one byte is read, then d = 5 bits
  // are placed above it by a shift of 8.
  const uint32_t whole = bits >> 3, d = bits & 7;
  uint32_t value = whole ? GetLE(f, whole) : 0;
  if (d) {
    const uint32_t used = f->bit_count;
    const uint32_t avail = used ? 8 - used : 0;
    uint32_t field;
    if (avail >= d) {
      field = (f->pending_byte >> used) & Mask(d);
      f->bit_count = (used + d) & 7;
    } else {
      field = avail ? f->pending_byte >> used : 0;
      const uint32_t need = d - avail;
      uint8_t raw = 0;
      // Reads the next byte unshifted, since the pending bits are already in field. For used = 6
      // and d = 5, 2 bits come from pending_byte and 3 from raw.
      if (TOVFileGetNB(f, &raw, 1) == 1) {
        field |= (uint32_t(raw) & Mask(need)) << avail;
        f->pending_byte = raw;
        f->bit_count = need;
      } else {
        f->bit_count = 0;  // past the end: the missing bits read as 0
      }
    }
    value |= field << (8 * whole);
  }
  return value;
}

// With n bits pending, each input byte moves up by n: its low part completes an output byte and
// its top n bits wait for the next one.
extern "C" uint32_t TOVFilePut(TOVFile* f, const void* src, uint32_t count) {
  if (Closed(f) || count == 0) return 0;
  ToWriting(f);
  const uint32_t n = f->bit_count;
  if (n == 0) return TOVFilePutNB(f, src, count);
  const auto* in = static_cast<const uint8_t*>(src);
  uint32_t pending = f->pending_byte;
  uint8_t chunk[512];
  uint32_t k = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = pending | uint32_t(in[i]) << n;
    chunk[k++] = uint8_t(v);
    pending = v >> 8;
    if (k == sizeof chunk) {
      TOVFilePutNB(f, chunk, k);
      k = 0;
    }
  }
  if (k) TOVFilePutNB(f, chunk, k);
  f->pending_byte = pending;
  return count;
}

extern "C" void TOVFilePut8(TOVFile* f, uint32_t value) {
  if (Closed(f)) return;
  if (f->bit_count == 0 && WritableRun(f, 1)) {
    f->buffer[f->buffer_index++] = uint8_t(value);
    return;
  }
  PutLE(f, value, 1);
}

extern "C" void TOVFilePut16(TOVFile* f, uint32_t value) {
  if (Closed(f)) return;
  if (f->bit_count == 0 && WritableRun(f, 2)) {
    f->buffer[f->buffer_index] = uint8_t(value);
    f->buffer[f->buffer_index + 1] = uint8_t(value >> 8);
    f->buffer_index += 2;
    return;
  }
  PutLE(f, value, 2);
}

extern "C" void TOVFilePut32(TOVFile* f, uint32_t value) {
  if (Closed(f)) return;
  if (f->bit_count == 0 && WritableRun(f, 4)) {
    StoreLE32(f->buffer + f->buffer_index, value);
    f->buffer_index += 4;
    return;
  }
  PutLE(f, value, 4);
}

extern "C" void TOVFilePutBits(TOVFile* f, uint32_t value, uint32_t bits) {
  if (Closed(f) || bits == 0 || bits > 32) return;
  if (WritableRun(f, 4)) {
    const uint32_t used = f->bit_count;
    const uint64_t acc = f->pending_byte | (uint64_t(value & Mask(bits)) << used);
    const uint32_t total = used + bits;  // up to 39
    // Stores all four bytes, though the index passes only the complete ones; later writes replace
    // the rest. With used = 7 and bits = 32 the total is 39: four bytes are complete and the top 7
    // bits go to pending_byte, hence the 64-bit acc.
    StoreLE32(f->buffer + f->buffer_index, uint32_t(acc));
    f->buffer_index += total >> 3;
    f->pending_byte = uint32_t(acc >> (total & ~7u)) & 0xFFu;
    f->bit_count = total & 7;
    return;
  }
  ToWriting(f);
  switch (bits) {
    case 32: TOVFilePut32(f, value); return;
    case 16: TOVFilePut16(f, value); return;
    case 8: TOVFilePut8(f, value); return;
    case 24: PutLE(f, value, 3); return;
    default: break;
  }
  const uint32_t whole = bits >> 3, d = bits & 7;
  if (whole) {
    PutLE(f, value, whole);
    value >>= 8 * whole;
  }
  uint32_t pending = f->pending_byte | (value & Mask(d)) << f->bit_count;
  uint32_t used = f->bit_count + d;
  // At most 7 pending and 7 new bits meet here, so no more than one byte is completed. TOVFilePut
  // would shift it by the pending count again.
  if (used >= 8) {
    const uint8_t low = uint8_t(pending);
    TOVFilePutNB(f, &low, 1);
    used &= 7;
    pending >>= 8;
  }
  f->pending_byte = pending;
  f->bit_count = used;
}
