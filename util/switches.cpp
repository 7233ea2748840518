// Switch scanning. Each reader walks the line from the left and takes the first '/' whose
// letter and value fit its form; ill-formed switches are passed over and stay in the line.
#include "util/switches.h"

#include <cstring>

#include "util/numbers.h"
#include "util/text.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes line[from, to).
void Cut(char* line, size_t from, size_t to) {
  std::memmove(line + from, line + to, std::strlen(line + to) + 1);
}

bool NumberFollows(const char* p) { return IsDigit(p[0]) || (p[0] == '-' && IsDigit(p[1])); }

// Position of the next "/<letter>" at or after start that satisfies fits, or -1.
template <typename Fits>
long Find(const char* line, char letter, size_t start, Fits fits) {
  const char want = Upper(letter);
  for (size_t i = start; line[i]; ++i) {
    if (line[i] == '/' && line[i + 1] && Upper(line[i + 1]) == want && fits(line + i + 2)) return long(i);
  }
  return -1;
}

// End of an unquoted value: the next blank, '/' or end of the line.
size_t PlainEnd(const char* line, size_t from) {
  while (line[from] && line[from] != '/' && !veld::util::IsBlank(line[from])) ++from;
  return from;
}

}  // namespace

extern "C" int GetSwitch(char* line, int letter) {
  // Bytes are compared as signed numbers, as in the blank test, so high bytes end a flag.
  const long at = Find(line, char(letter), 0, [](const char* after) {
    return *after == 0 || static_cast<signed char>(*after) <= '/';
  });
  if (at < 0) return 0;
  Cut(line, size_t(at), size_t(at) + 2);
  return 1;
}

extern "C" int32_t GetSwitchNum(char* line, int letter, int32_t fallback) {
  const long at = Find(line, char(letter), 0, NumberFollows);
  if (at < 0) return fallback;
  const char* p = line + at + 2;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t v = 0;
  while (IsDigit(*p)) v = v * 10u + uint32_t(*p++ - '0');
  Cut(line, size_t(at), size_t(p - line));
  return int32_t(negative ? 0u - v : v);
}

extern "C" int GetSwitchStr(char* line, int letter, char* dest, const char* fallback) {
  const long at = Find(line, char(letter), 0, [](const char* after) { return *after != 0 && !veld::util::IsBlank(*after); });
  if (at < 0) {
    const char* src = fallback ? fallback : "";
    std::memmove(dest, src, std::strlen(src) + 1);
    return 0;
  }
  const size_t value = size_t(at) + 2;
  size_t begin = value, end, cut_to;
  if (line[value] == '"') {
    begin = value + 1;
    const char* close = std::strchr(line + begin, '"');
    end = close ? size_t(close - line) : std::strlen(line);
    cut_to = close ? end + 1 : end;
  } else {
    end = PlainEnd(line, value);
    cut_to = end;
  }
  std::memmove(dest, line + begin, end - begin);
  dest[end - begin] = 0;
  Cut(line, size_t(at), cut_to);
  return 1;
}

extern "C" void GetSwitchFractional(char* line, int letter, int32_t* numerator, int32_t* denominator,
                                    int32_t fallback_numerator, int32_t fallback_denominator) {
  const long at = Find(line, char(letter), 0, NumberFollows);
  if (at < 0) {
    *numerator = fallback_numerator;
    *denominator = fallback_denominator;
    return;
  }
  const char* end = atofr(line + at + 2, numerator, denominator);
  Cut(line, size_t(at), size_t(end - line));
}

extern "C" void RemoveMinusSwitches(char* line) {
  size_t i = 0;
  while (line[i]) {
    if (line[i] != '/' || line[i + 1] != '-') {
      ++i;
      continue;
    }
    if (line[i + 2] == 0) {
      line[i] = 0;
      return;
    }
    const char cancelled = Upper(line[i + 2]);
    // Remove each earlier switch of that letter together with its value.
    size_t j = 0;
    while (j < i) {
      if (line[j] != '/' || Upper(line[j + 1]) != cancelled) {
        ++j;
        continue;
      }
      size_t end;
      if (line[j + 2] == '"') {
        const char* close = std::strchr(line + j + 3, '"');
        end = (close && size_t(close - line) < i) ? size_t(close - line) + 1 : i;
      } else {
        end = PlainEnd(line, j + 2);
      }
      if (end > i) end = i;
      Cut(line, j, end);
      i -= end - j;
    }
    Cut(line, i, i + 3);
  }
}
