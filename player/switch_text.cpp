#include "player/switch_text.h"

#include <cctype>
#include <cstring>

namespace veldplay {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Cuts the bytes [from, to) out of the text.
void Cut(char* from, char* to) { std::memmove(from, to, std::strlen(to) + 1); }

// Finds the first "/X" (case ignored) at or after `from` whose following byte satisfies
// `fits`; returns the '/' or null.
template <typename Fits>
char* FindSwitch(char* from, char letter, Fits fits) {
  const char want = Upper(letter);
  for (char* p = std::strchr(from, '/'); p; p = std::strchr(p + 1, '/')) {
    if (p[1] != '\0' && Upper(p[1]) == want && fits(p + 2)) return p;
  }
  return nullptr;
}

bool StartsNumber(const char* p) { return IsDigit(p[0]) || (p[0] == '-' && IsDigit(p[1])); }

// Reads digits with an optional fraction into num/den (both as unsigned, wrapping).
const char* ReadDecimal(const char* p, uint32_t* num, uint32_t* den) {
  uint32_t n = 0, d = 1;
  while (IsDigit(*p)) n = n * 10u + static_cast<uint32_t>(*p++ - '0');
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) {
      n = n * 10u + static_cast<uint32_t>(*p++ - '0');
      d *= 10u;
    }
  }
  *num = n;
  *den = d;
  return p;
}

void ReduceUnsigned(uint32_t* a, uint32_t* b) {
  int32_t x = static_cast<int32_t>(*a), y = static_cast<int32_t>(*b);
  ReduceRational(&x, &y);
  *a = static_cast<uint32_t>(x);
  *b = static_cast<uint32_t>(y);
}

// End of a switch value starting at p: a quoted value through its closing quote, else the
// run up to the next blank or '/'.
char* ValueEnd(char* p) {
  if (*p == '"') {
    char* close = std::strchr(p + 1, '"');
    return close ? close + 1 : p + std::strlen(p);
  }
  while (*p != '\0' && static_cast<unsigned char>(*p) > ' ' && *p != '/') ++p;
  return p;
}

}  // namespace

void ReduceRational(int32_t* num, int32_t* den) {
  if (*num == 0 || *den == 0) return;
  uint32_t a = static_cast<uint32_t>(*num), b = static_cast<uint32_t>(*den);
  for (;;) {
    uint32_t x = a, y = b;
    while (y != 0) {
      uint32_t t = x % y;
      x = y;
      y = t;
    }
    if (x <= 1) break;
    a /= x;
    b /= x;
  }
  *num = static_cast<int32_t>(a);
  *den = static_cast<int32_t>(b);
}

const char* ParseRational(const char* text, int32_t* num, int32_t* den) {
  const char* p = text;
  const bool negative = (*p == '-');
  if (negative) ++p;
  uint32_t n, d;
  p = ReadDecimal(p, &n, &d);
  if (p == text + (negative ? 1 : 0)) p = text;  // nothing numeric: consume nothing
  ReduceUnsigned(&n, &d);
  if (*p == ';' && IsDigit(p[1])) {
    uint32_t m, e;
    p = ReadDecimal(p + 1, &m, &e);
    ReduceUnsigned(&m, &e);
    n *= e;
    d *= m;
    ReduceUnsigned(&n, &d);
  }
  if (negative) n = 0u - n;
  if (d == 0) d = 1;
  *num = static_cast<int32_t>(n);
  *den = static_cast<int32_t>(d);
  return p;
}

int SwitchFlag(char* line, char letter) {
  char* p = FindSwitch(line, letter, [](const char* after) {
    return *after == '\0' || static_cast<unsigned char>(*after) <= '/';
  });
  if (!p) return 0;
  Cut(p, p + 2);
  return 1;
}

int32_t SwitchNumber(char* line, char letter, int32_t def) {
  char* p = FindSwitch(line, letter, [](const char* after) { return StartsNumber(after); });
  if (!p) return def;
  char* q = p + 2;
  const bool negative = (*q == '-');
  if (negative) ++q;
  uint32_t v = 0;
  while (IsDigit(*q)) v = v * 10u + static_cast<uint32_t>(*q++ - '0');
  if (negative) v = 0u - v;
  Cut(p, q);
  return static_cast<int32_t>(v);
}

void SwitchRational(char* line, char letter, int32_t* num, int32_t* den, int32_t def_num,
                    int32_t def_den) {
  char* p = FindSwitch(line, letter, [](const char* after) { return StartsNumber(after); });
  if (!p) {
    *num = def_num;
    *den = def_den;
    return;
  }
  const char* end = ParseRational(p + 2, num, den);
  Cut(p, p + (end - p));
}

void SwitchCancel(char* line) {
  char* scan = line;
  while ((scan = std::strstr(scan, "/-")) != nullptr) {
    if (scan[2] == '\0') {
      *scan = '\0';
      return;
    }
    const char letter = Upper(scan[2]);
    // Remove every earlier switch of that letter; the cancelling switch moves left with it.
    char* p = line;
    while (p < scan) {
      if (p[0] == '/' && p[1] != '\0' && Upper(p[1]) == letter) {
        char* end = ValueEnd(p + 2);
        if (end > scan) end = scan;
        const auto removed = end - p;
        Cut(p, end);
        scan -= removed;
      } else {
        ++p;
      }
    }
    Cut(scan, scan + 3);
  }
}

}  // namespace veldplay
