// Rationals, rate codes and decimal conversion. Products wrap as unsigned 32-bit numbers.
#include "util/numbers.h"

#include <cstring>

#include "util/text.h"

namespace {

// Converts decimal text to reduced fractions or 32-bit integers, and integers back to text. atofr
// reads one or two decimals through ReadDecimal, which passes its pair to GCDNums; dividing one by
// the other makes a new pair that is reduced again. The functions share no state, and the writers
// leave the size of dest to the caller.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// digits[.digits] into n/d, reduced.
const char* ReadDecimal(const char* p, int32_t* n, int32_t* d) {
  // Digits after the point keep growing num while den counts their places: "12.50" gives 1250/100,
  // reduced to 25/2.
  uint32_t num = 0, den = 1;
  while (IsDigit(*p)) num = num * 10u + uint32_t(*p++ - '0');
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) {
      num = num * 10u + uint32_t(*p++ - '0');
      den *= 10u;
    }
  }
  *n = int32_t(num);
  *d = int32_t(den);
  GCDNums(n, d);
  return p;
}

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

}  // namespace

extern "C" void GCDNums(int32_t* numerator, int32_t* denominator) {
  if (*numerator == 0 || *denominator == 0) return;
  // The divisor of the magnitudes, so that negative values keep their sign and value.
  uint32_t a = Magnitude(*numerator), b = Magnitude(*denominator);
  while (b) {
    const uint32_t t = a % b;
    a = b;
    b = t;
  }
  if (a <= 1) return;
  const uint32_t n = Magnitude(*numerator) / a, d = Magnitude(*denominator) / a;
  *numerator = int32_t(*numerator < 0 ? 0u - n : n);
  *denominator = int32_t(*denominator < 0 ? 0u - d : d);
}

extern "C" const char* atofr(const char* text, int32_t* numerator, int32_t* denominator) {
  const char* p = text;
  if (!IsDigit(*p) && *p != '.' && *p != '-') {
    *numerator = 0;
    *denominator = 1;
  }
  const bool negative = *p == '-';
  if (negative) ++p;
  int32_t n, d;
  p = ReadDecimal(p, &n, &d);
  if (*p == ';' && IsDigit(p[1])) {
    int32_t m, e;
    p = ReadDecimal(p + 1, &m, &e);
    // Dividing by m/e multiplies by e/m: "1;2.5" has 5/2 on the right and gives 2/5.
    n = int32_t(uint32_t(n) * uint32_t(e));
    d = int32_t(uint32_t(d) * uint32_t(m));
    GCDNums(&n, &d);
  }
  if (negative) n = int32_t(0u - uint32_t(n));
  // A zero divisor such as "5;0" ends as 5/1, so callers do not get a zero denominator.
  if (d == 0) d = 1;
  *numerator = n;
  *denominator = d;
  return p;
}

extern "C" int32_t MakeFrameRate(int32_t code) {
  if (code == 0) return 0;
  int64_t rate;
  if (code > 0) {
    // 40 gives 100000 / 40 = 2500, that is 25 frames per second; 30000 gives 3 and is raised to 5
    // at the end.
    rate = 100000 / int64_t(code);
  } else if (code >= -1500) {
    rate = -int64_t(code) * 100;
  } else {
    // Negated in 64 bits because the negative of INT32_MIN does not fit in 32.
    rate = -int64_t(code);
    if (rate > INT32_MAX) rate = INT32_MAX;
  }
  // Every real rate stays usable as a divisor, also a very slow one.
  return rate < 5 ? 5 : int32_t(rate);
}

extern "C" char* U32toa(char* dest, uint32_t value) {
  const bool negative = int32_t(value) < 0;
  uint32_t v = negative ? 0u - value : value;
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10u);
    v /= 10u;
  } while (v);
  char* out = dest;
  if (negative) *out++ = '-';
  while (n) *out++ = digits[--n];
  *out = 0;
  return out;
}

extern "C" uint32_t atoU32(const char* text) {
  const char* p = text;
  while (veld::util::IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t v = 0;
  while (IsDigit(*p)) v = v * 10u + uint32_t(*p++ - '0');
  return negative ? 0u - v : v;
}

extern "C" char* CommaNum(char* dest, uint32_t low, uint32_t high) {
  uint64_t v = (uint64_t(high) << 32) | low;
  char rev[32];
  int n = 0, digits = 0;
  do {
    // Digits arrive lowest first, so 1234567 builds "765,432,1" and is reversed below. The largest
    // value takes 20 digits and 6 commas.
    if (digits && digits % 3 == 0) rev[n++] = ',';
    rev[n++] = char('0' + v % 10u);
    v /= 10u;
    ++digits;
  } while (v);
  for (int i = 0; i < n; ++i) dest[i] = rev[n - 1 - i];
  dest[n] = 0;
  return dest;
}
