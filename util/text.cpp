// Trimming and word splitting.
#include "util/text.h"

#include <cstdint>
#include <cstring>

using veld::util::IsBlank;

namespace {

// Trims text and splits words off a list, editing the caller's buffers in place. The word readers
// drop leading blanks, copy the word to dest, then close the gap in the list through CutFront, so
// repeated calls walk through the list. dest has to be separate from list and hold the piece as it
// is before trimming.
void CutFront(char* text, size_t n) { std::memmove(text, text + n, std::strlen(text + n) + 1); }

size_t TrimRight(char* text) {
  size_t len = std::strlen(text);
  while (len > 0 && IsBlank(text[len - 1])) --len;
  text[len] = 0;
  return len;
}

}  // namespace

extern "C" void TrimL(char* text) {
  size_t lead = 0;
  while (IsBlank(text[lead])) ++lead;
  if (lead) CutFront(text, lead);
}

extern "C" char* Trim(char* text) {
  TrimL(text);
  const size_t len = TrimRight(text);
  // The address before the text is formed without pointer arithmetic outside the buffer.
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(text) + len - 1);
}

extern "C" void TrimAscii(char* text) { Trim(text); }

extern "C" void GetAndRemoveFirst(char* dest, char* list) {
  TrimL(list);
  size_t end = 0;
  while (list[end] && !IsBlank(list[end])) ++end;
  while (IsBlank(list[end])) ++end;
  // The comma goes along into dest: "one , two" gives "one ," and leaves "two".
  if (list[end] == ',') ++end;
  std::memcpy(dest, list, end);
  dest[end] = 0;
  Trim(dest);
  CutFront(list, end);
  Trim(list);
}

extern "C" void GetAndRemoveFirstQuoted(char* dest, char* list) {
  TrimL(list);
  if (list[0] == '"') {
    const char* close = std::strchr(list + 1, '"');
    // Blanks inside the quotes survive; without a closing quote the plain word rule applies.
    if (close) {
      const size_t n = size_t(close - (list + 1));
      std::memmove(dest, list + 1, n);
      dest[n] = 0;
      CutFront(list, n + 2);
      Trim(list);
      return;
    }
  }
  GetAndRemoveFirst(dest, list);
}

extern "C" void RemoveQuotes(char* text) {
  Trim(text);
  const size_t len = std::strlen(text);
  // The length test keeps a lone quote from counting as both ends.
  if (len >= 2 && text[0] == '"' && text[len - 1] == '"') {
    text[len - 1] = 0;
    CutFront(text, 1);
  }
}

extern "C" char* findchar(const char* text, int c) {
  // Narrowing to char lets 0xE9 match that byte where char is signed.
  const char want = static_cast<char>(c);
  if (!text || want == 0) return nullptr;
  for (; *text; ++text) {
    if (*text == want) return const_cast<char*>(text);
  }
  return nullptr;
}
