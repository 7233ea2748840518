// GFileCommandLine: the graphics input switches of the tools, read into the arguments of
// GFileOpen and GFileGet.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "include/tovutil.h"

namespace {

constexpr size_t kPaletteFileChars = 260;

// Lets the caller pass null for a result it does not want.
void Store(int32_t* slot, int32_t value) {
  if (slot) *slot = value;
}

// A size code from a rational w/d.
int32_t SizeCode(char* line, int letter) {
  int32_t w = 0, d = 0;
  GetSwitchFractional(line, letter, &w, &d, 0, 1);
  if (w == 0 || d == 0) return 0;
  // Negative fractions become the thousandths codes of ScaleDimension: -1/2 gives -500 - 1000 =
  // -1500, half size, and -2/1 gives -3000, double size. Exactly -1 is let through to the plain
  // division, because code -1 means keeping the aspect ratio.
  if ((w < 0 || d < 0) && int64_t(w) != -int64_t(d)) {
    const int64_t v = int64_t(w) * 1000 / d - 1000;
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  }
  const int64_t v = int64_t(w) / d;
  return int32_t(v > INT32_MAX ? INT32_MAX : v);
}

// A rate: n/d as given when not negative; -1500..0 is minus a frame duration in
// milliseconds, below that in hundredths of a millisecond.
void RateSwitch(char* line, int letter, int32_t* num_slot, int32_t* den_slot) {
  int32_t n = 0, d = 0;
  GetSwitchFractional(line, letter, &n, &d, 0, 0);
  // True when exactly one part is negative, so the value is a duration; zeros are left out because
  // an is a divisor below.
  const bool negative = (n < 0) != (d < 0) && n != 0 && d != 0;
  if (negative) {
    const int64_t an = std::llabs(int64_t(n)), ad = std::llabs(int64_t(d));
    const bool ms = an <= 1500 * ad;  // the value n/d is at least -1500
    // Turns the duration into frames per second: -40/1 gives 1000/40 and -4000/1 gives
    // 100000/4000, both reduced to 25/1 further down.
    int64_t nn = (ms ? 1000 : 100000) * ad, dd = an;
    // Halving both parts roughly keeps the ratio while they shrink to 32 bits; the denominator is
    // held at 1 or more.
    while (nn > INT32_MAX || dd > INT32_MAX) {
      nn /= 2;
      dd = dd / 2 ? dd / 2 : 1;
    }
    n = int32_t(nn);
    d = int32_t(dd);
  }
  GCDNums(&n, &d);
  Store(num_slot, n);
  Store(den_slot, d);
}

}  // namespace

extern "C" void GFileCommandLine(char* line, uint32_t* flags, int32_t* input_rate_num, int32_t* input_rate_den,
                                 int32_t* output_rate_num, int32_t* output_rate_den, int32_t* median,
                                 uint32_t* softening, int32_t* levels, int32_t* brightness, float* gamma,
                                 int32_t* black_threshold, int32_t* width_code, int32_t* height_code,
                                 int32_t* window_x, int32_t* window_y, int32_t* window_width,
                                 int32_t* window_height, int32_t* first_frame, int32_t* last_frame,
                                 int32_t* palette_interval, int32_t* palette_first, int32_t* palette_size,
                                 int32_t* palette_kept, int32_t* palette_mode, int32_t* filter_mode,
                                 char* palette_file) {
  if (!line) return;
  Store(first_frame, GetSwitchNum(line, 'S', 0));
  Store(last_frame, GetSwitchNum(line, 'E', 0));
  Store(window_x, GetSwitchNum(line, 'X', 0));
  Store(window_y, GetSwitchNum(line, 'Y', 0));
  Store(window_width, GetSwitchNum(line, 'W', 0));
  Store(window_height, GetSwitchNum(line, 'H', 0));
  Store(width_code, SizeCode(line, '('));
  Store(height_code, SizeCode(line, ')'));
  const int32_t soft = GetSwitchNum(line, ':', 0);
  if (softening) *softening = uint32_t(soft);
  Store(levels, GetSwitchNum(line, '{', 0));
  Store(black_threshold, GetSwitchNum(line, '}', 0));
  Store(brightness, GetSwitchNum(line, '[', 100));
  Store(median, GetSwitchNum(line, '~', 0));
  int32_t gn = 1, gd = 1;
  GetSwitchFractional(line, ']', &gn, &gd, 1, 1);
  // Stored as the reciprocal of the switch value: 2/1 gives 0.5. A zero numerator would divide by
  // zero and gives 1 instead.
  if (gamma) *gamma = gn != 0 ? float(double(gd) / double(gn)) : 1.0f;

  uint32_t f = 0;
  // The value packs three settings in decimal: 1000 for alpha, 200 or 100 for the box or triangle
  // filter, and the rest for the pixel format. 1203 sets 0x100 and 0x8000 and leaves format 3. The
  // bits match the open flags in input/geometry.h, and the largest part has to be removed first.
  int32_t z = GetSwitchNum(line, 'Z', 0);
  if (z >= 1000) {
    f |= 0x100;
    z %= 1000;
  }
  if (z >= 200) {
    f |= 0x8000;
    z %= 200;
  } else if (z >= 100) {
    f |= 0x4000;
    z -= 100;
  }
  if (z > 0) f |= uint32_t(z) & 7;
  const int32_t m = GetSwitchNum(line, ';', 0);
  // The double remainder keeps negative values in 0..7. A value of 10 gives field 2 and, through
  // bit 8, blending, the same number FieldOption returns for those flags.
  const int32_t field = ((m % 8) + 8) % 8;
  if (field == 1) f |= 0x800;
  if (field == 2) f |= 0x1000;
  if (m & 8) f |= 0x2000;
  if (flags) *flags = f;

  // Size has to be settled before the first entry, whose default centres the range: 200 colours
  // start at (256 - 200) / 2 = 28.
  int32_t size = GetSwitchNum(line, 'Q', 256);
  if (size <= 0 || size > 256) size = 256;
  Store(palette_size, size);
  int32_t first = GetSwitchNum(line, 'I', (256 - size) / 2);
  // Moves the start back so the range ends within 256 entries: size 200 from 100 becomes 56.
  if (first + size > 256) first = 256 - size;
  if (first < 0) first = 0;
  Store(palette_first, first);
  int32_t interval = GetSwitchNum(line, 'U', -1);
  // Zero, negative or oversized intervals all become 65536, including the -1 passed as the
  // default.
  if (interval <= 0 || interval > 65536) interval = 65536;
  Store(palette_interval, interval);
  RateSwitch(line, 'F', input_rate_num, input_rate_den);
  RateSwitch(line, 'A', output_rate_num, output_rate_den);
  Store(palette_kept, GetSwitchNum(line, '$', 0));
  Store(filter_mode, GetSwitchNum(line, 'T', 0));
  Store(palette_mode, GetSwitchNum(line, 'D', 0));
  // The value can be no longer than the line; the caller's buffer holds kPaletteFileChars.
  std::vector<char> text(std::strlen(line) + 1, 0);
  GetSwitchStr(line, '&', text.data(), "");
  if (palette_file) {
    size_t i = 0;
    // Stops one short of the limit to leave room for the terminator, so at most 259 characters are
    // kept and longer names are cut.
    for (; text[i] && i + 1 < kPaletteFileChars; ++i) palette_file[i] = text[i];
    palette_file[i] = 0;
  }
}
