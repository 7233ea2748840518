/*
 * Turns a single name or the lines of a list into successive member names with frame ranges. Next
 * continues a numbered run first, then repeats the current line, and only then takes a new one
 * through TakeLine. StartLine parses that line into the shared run and repeat state, from which
 * Produce fills the result. Start picks the source and clears that state.
 */
#include "input/name_sequence.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/switches.h"
#include "util/text.h"

namespace input {
namespace {

constexpr size_t kLineChars = 128;  // lines hold at most 127 characters

// The decimal number at p (digits only); p moves past it. -1 when there is none.
int64_t ReadNumber(const char*& p) {
  if (*p < '0' || *p > '9') return -1;
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    // From 2^40 on, further digits are read but not added, so the value cannot overflow and p
    // still ends behind the number.
    if (v < (int64_t{1} << 40)) v = v * 10 + (*p - '0');
    ++p;
  }
  return v;
}

}  // namespace

// The list is borrowed: it is never closed here and must stay open while the sequence uses it.
void NameSequence::Start(TOVFile* list, const std::string& name) {
  list_ = list;
  name_ = name;
  Rewind();
}

void NameSequence::Rewind() {
  name_taken_ = false;
  in_run_ = false;
  repeat_ = 0;
  last_plain_ = false;
  last_done_ = false;
  line_.clear();
  if (list_) TOVFileSetPos(list_, 0, 0);
}

std::string NameSequence::NumberedName(const std::string& pattern, int64_t number) {
  std::vector<size_t> marks;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] == '?') marks.push_back(i);
  if (marks.empty()) return pattern;
  std::string digits = std::to_string(number < 0 ? 0 : number);
  if (digits.size() < marks.size()) digits.insert(0, marks.size() - digits.size(), '0');
  // Surplus digits all go where the first '?' stands.
  const size_t lead = digits.size() - marks.size() + 1;
  std::string out;
  size_t at = 0, used = 0;
  for (size_t m = 0; m < marks.size(); ++m) {
    out.append(pattern, at, marks[m] - at);
    const size_t n = m == 0 ? lead : 1;
    out.append(digits, used, n);
    used += n;
    at = marks[m] + 1;
  }
  out.append(pattern, at, std::string::npos);
  return out;
}

bool NameSequence::TakeLine(std::string* line) {
  if (!list_) {
    if (name_taken_) return false;
    name_taken_ = true;
    *line = name_;
    return true;
  }
  if (TOVFileAtEnd(list_)) return false;
  char buf[kLineChars];
  TOVFileGetLine(list_, buf, sizeof buf);
  *line = buf;
  return true;
}

// Reads the switches of a line and sets up its production; false for an empty line.
bool NameSequence::StartLine(std::string text) {
  char buf[kLineChars];
  std::strncpy(buf, text.c_str(), sizeof buf - 1);
  buf[sizeof buf - 1] = 0;
  TrimAscii(buf);
  if (buf[0] == '#') return false;
  const int32_t first = GetSwitchNum(buf, 'S', 1);
  const int32_t last = GetSwitchNum(buf, 'E', kSequenceDefaultLast);
  const int32_t times = GetSwitchNum(buf, 'L', 1);
  TrimAscii(buf);
  if (!buf[0]) return false;
  line_ = text;
  repeat_ = times > 1 ? times - 1 : 0;

  char* mark = std::strchr(buf, '?');
  if (!mark) {
    pattern_ = buf;
    in_run_ = false;
    const bool whole = first == 1 && last == kSequenceDefaultLast;
    line_first_ = whole ? 0 : first;
    line_last_ = whole ? 0 : last;
    return true;
  }
  int64_t start = first, end = last;
  if (char* star = std::strchr(mark, '*')) {
    *star = 0;
    const char* p = star + 1;
    const int64_t base = ReadNumber(p);
    if (base >= 0) {
      // The switches count from the base, so base 5 with /S2 starts at 6. For "*5-7" without
      // switches the start is 5, and the end, moved up by 4, is then cut to 7.
      start += base - 1;
      end += base - 1;
    }
    if (*p == '-') {
      ++p;
      const int64_t stop = ReadNumber(p);
      if (stop >= 0) end = std::min(end, stop);
    }
    TrimAscii(buf);
  }
  pattern_ = buf;
  in_run_ = true;
  number_ = start;
  end_ = end;
  step_ = end < start ? -1 : 1;
  return true;
}

bool NameSequence::Produce(SequenceMember* out) {
  last_plain_ = !in_run_;
  // Settled before in_run_ is cleared below, as LineDone has to describe the member being
  // returned.
  last_done_ = !in_run_ || number_ == end_;
  if (in_run_) {
    out->name = NumberedName(pattern_, number_);
    out->first = out->last = 0;
    if (number_ == end_)
      in_run_ = false;
    else
      number_ += step_;
    return true;
  }
  out->name = pattern_;
  out->first = line_first_;
  out->last = line_last_;
  return true;
}

bool NameSequence::Next(SequenceMember* out) {
  if (in_run_) return Produce(out);
  if (repeat_ > 0) {
    --repeat_;
    // StartLine sets repeat_ from /L again, so the remaining count is put back afterwards;
    // otherwise a line with /L3 would never run out.
    const int32_t keep = repeat_;
    if (StartLine(line_)) {
      repeat_ = keep;
      return Produce(out);
    }
  }
  std::string line;
  while (TakeLine(&line)) {
    if (StartLine(line)) return Produce(out);
  }
  // A list is ready for another pass, while a single name stays used up until Rewind or Start.
  if (list_) Rewind();
  return false;
}

}  // namespace input
