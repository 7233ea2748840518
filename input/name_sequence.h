// The name sequence behind numbered names and list files: each step produces the next
// member name with its own frame range, or nothing.
//
// A line may carry /S (first frame), /E (last frame) and /L (how many times the line is
// produced). A line holding '?' is a numbered run: the '?'s, from the right, take the digits
// of each file number ("frame??.bmp*5-7" gives frame05.bmp, frame06.bmp, frame07.bmp; "*7-5"
// counts down). Lines starting with '#' are comments.
#pragma once
#include <cstdint>
#include <string>

#include "util/tovfile.h"

namespace input {

constexpr int32_t kSequenceDefaultLast = 0x3FFFFFFF;

struct SequenceMember {
  std::string name;
  int32_t first = 0;  // 0 and 0: the whole file
  int32_t last = 0;
};

class NameSequence {
 public:
  // Without a list file the sequence walks the numbered run of `name` once (a name without
  // '?' is produced once as it is).
  void Start(TOVFile* list, const std::string& name);
  // The next member; false when the sequence has ended (a list file is then rewound).
  bool Next(SequenceMember* out);
  // Back to the start (the list file is rewound).
  void Rewind();
  // Repeats (/L): whether the member just produced completes one production of its line (a
  // line without '?', or the last name of a run), how many more productions of that line
  // follow (0 unless it does), and taking up to n of them at once, so that a caller measuring
  // the list need not open the same members again and again. LastWasPlain tells whether the
  // line was a single name, whose repeats are each that one member.
  bool LineDone() const { return last_done_; }
  bool LastWasPlain() const { return last_plain_; }
  int32_t PendingRepeats() const { return last_done_ && !in_run_ ? repeat_ : 0; }
  void TakeRepeats(int32_t n) { repeat_ -= n < 0 ? 0 : n < repeat_ ? n : repeat_; }

  // The name with its '?'s replaced by the digits of `number`.
  static std::string NumberedName(const std::string& pattern, int64_t number);

 private:
  bool TakeLine(std::string* line);
  bool Produce(SequenceMember* out);
  bool StartLine(std::string line);

  TOVFile* list_ = nullptr;
  std::string name_;
  bool name_taken_ = false;

  // The line being produced and how often it is still to be repeated.
  std::string line_;
  int32_t line_first_ = 0, line_last_ = 0;
  int32_t repeat_ = 0;
  bool last_plain_ = false;  // the member just produced came from a line without '?'
  bool last_done_ = false;   // it completed a production of its line

  // A numbered run in progress.
  bool in_run_ = false;
  std::string pattern_;
  int64_t number_ = 0, end_ = 0;
  int step_ = 1;
};

}  // namespace input
