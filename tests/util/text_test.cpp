/*
 * Checks the in-place string helpers: trimming, taking words off the front of a list, stripping
 * quotes and finding a character. The word functions split one string into two results, the word
 * and the shortened list, so a caller can repeat the call until the list is empty; the tables
 * check both results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "util/text.h"

namespace {

TEST(Trim, RemovesBlanksIncludingHighBytesAndPointsAtLastKeptByte) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  abc \t", "abc"},
      {"\xE9" "x y\xE9", "x y"},  // bytes 0x80-0xFF count as blanks
      {"abc", "abc"},
      {"\x01\x1f ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    char* last = Trim(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
    // Compared as integers because an empty result puts the returned pointer one byte before buf,
    // where it must not be dereferenced. For "abc" it is buf + 2.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(last), reinterpret_cast<uintptr_t>(buf) + std::strlen(c.out) - 1) << c.in;
  }
}

TEST(Trim, LeftOnlyAndAsciiVariant) {
  char a[] = "  x  ";
  // The text moves to the start of the buffer and its trailing blanks stay.
  TrimL(a);
  EXPECT_STREQ(a, "x  ");
  char b[] = "  x  ";
  TrimAscii(b);
  EXPECT_STREQ(b, "x");
}

TEST(Words, GetAndRemoveFirstTakesWordBlanksAndOneComma) {
  // A comma does not end a word by itself: "a,,b c" yields "a,,b", since the first blank comes
  // after the b.
  struct Case {
    const char* list;
    const char* word;
    const char* rest;
  } cases[] = {
      {"  one two three", "one", "two three"},
      {"a, b", "a,", "b"},
      {"a , b", "a ,", "b"},  // a comma after blanks stays with the word
      {"a,,b c", "a,,b", "c"},
      {"last  ", "last", ""},
      {"   ", "", ""},
  };
  for (const Case& c : cases) {
    char list[64], word[64];
    std::strcpy(list, c.list);
    // Filled with a visible character so that a missing terminator shows, above all for the list
    // of blanks, which must give an empty word.
    std::memset(word, 'x', sizeof word);
    GetAndRemoveFirst(word, list);
    EXPECT_STREQ(word, c.word) << c.list;
    EXPECT_STREQ(list, c.rest) << c.list;
  }
}

TEST(Words, QuotedWordRunsToClosingQuote) {
  // The quotes are dropped from the word. A quote later in the list is left for the next call, as
  // the last row shows.
  struct Case {
    const char* list;
    const char* word;
    const char* rest;
  } cases[] = {
      {" \"my file.avi\"  next", "my file.avi", "next"},
      {"\"\" x", "", "x"},
      {"\"open ended", "\"open", "ended"},  // no closing quote: plain word
      {"plain \"q\"", "plain", "\"q\""},
  };
  for (const Case& c : cases) {
    char list[64], word[64];
    std::strcpy(list, c.list);
    GetAndRemoveFirstQuoted(word, list);
    EXPECT_STREQ(word, c.word) << c.list;
    EXPECT_STREQ(list, c.rest) << c.list;
  }
}

TEST(Words, RemoveQuotesAndFindChar) {
  char a[] = "  \"a b\" ";
  RemoveQuotes(a);
  EXPECT_STREQ(a, "a b");
  // A single quote has no partner to pair with, so it stays.
  char b[] = "\"";
  RemoveQuotes(b);
  EXPECT_STREQ(b, "\"");
  const char* s = "a/b/c";
  EXPECT_EQ(findchar(s, '/'), s + 1);
  EXPECT_EQ(findchar(s, 'z'), nullptr);
  // Unlike strchr, a search for 0 does not find the terminator.
  EXPECT_EQ(findchar(s, 0), nullptr);
}

}  // namespace
