// Lists and numbered patterns of the sound input. Each member line may carry /S and /E, the
// member's first and last video frame (0: its start or end), and /L, how many times the line
// is produced. A line holding '?' is a numbered run "name??.wav*first-last" that counts
// upwards ("*n" alone: file n only). A member that cannot be opened ends its line (the rest
// of a run and the line's repeats).
// Members are opened in turn with the list's output format; the list's own start becomes a
// skip that passes over whole members and opens the member holding it at the time left.
#include "input/sound_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "input/name_sequence.h"
#include "input/sound_internal.h"
#include "util/switches.h"
#include "util/text.h"
#include "util/tovfile.h"

namespace input {
namespace {

constexpr size_t kLineChars = 128;
constexpr int kMaxNesting = 8;  // lists inside lists; a list naming itself stops here

thread_local int nesting = 0;
// Set when a list could not be opened because it lay too deep. A list whose member failed
// that way fails itself, so a list naming itself fails at once at every level, as in the
// graphics input, instead of trying each of its lines at each of the levels.
thread_local bool too_deep = false;
struct Nest {
  Nest() { ++nesting; }
  ~Nest() { --nesting; }
};

struct Member {
  std::string name;
  int32_t first = 0, last = 0;  // frame numbers, 0: the whole member
};

int64_t ReadNumber(const char*& p) {
  if (*p < '0' || *p > '9') return -1;
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < (int64_t{1} << 40)) v = v * 10 + (*p - '0');
    ++p;
  }
  return v;
}

class SoundSequence {
 public:
  void Start(TOVFile* list, const std::string& name) {
    list_ = list;
    name_ = name;
    Rewind();
  }
  void Rewind() {
    name_taken_ = false;
    in_run_ = false;
    repeat_ = 0;
    last_plain_ = last_done_ = false;
    if (list_) TOVFileSetPos(list_, 0, 0);
  }
  // Repeats (/L), as in the graphics input's name sequence: whether the member just produced
  // completes one production of its line (a single name, or the last name of a run), how many
  // productions of the line follow (0 unless it does), and taking up to n of them at once.
  bool LineDone() const { return last_done_; }
  bool LastWasPlain() const { return last_plain_; }
  int32_t PendingRepeats() const { return last_done_ && !in_run_ ? repeat_ : 0; }
  void TakeRepeats(int32_t n) { repeat_ -= std::clamp(n, 0, repeat_); }
  // A member that cannot be opened ends its line: a numbered run stops there (a run without
  // a last number, or with a huge one, would otherwise go on trying names), and the line's
  // repeats are dropped, as each would only stop at the same member again.
  void EndLine() {
    in_run_ = false;
    repeat_ = 0;
  }
  bool Next(Member* out) {
    for (;;) {
      if (in_run_) {
        if (number_ <= end_) {
          out->name = NameSequence::NumberedName(pattern_, number_++);
          out->first = first_;
          out->last = last_;
          last_plain_ = false;
          last_done_ = number_ > end_;
          if (last_done_) in_run_ = false;  // the run is complete: its repeats may follow
          return true;
        }
        in_run_ = false;
      }
      if (repeat_ > 0) {
        // The line again, as often as its /L asks.
        --repeat_;
        const int32_t keep = repeat_;
        const bool plain = StartLine(line_, out);
        repeat_ = keep;
        last_plain_ = last_done_ = plain;
        if (plain) return true;
        continue;
      }
      std::string line;
      if (!TakeLine(&line)) return false;
      if (StartLine(line, out)) {
        last_plain_ = last_done_ = true;
        return true;
      }
    }
  }

 private:
  bool TakeLine(std::string* line) {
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
  // A plain line gives its member in out (true); a run is set up and produced by Next.
  bool StartLine(const std::string& text, Member* out) {
    char buf[kLineChars];
    std::strncpy(buf, text.c_str(), sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    TrimAscii(buf);
    if (buf[0] == '#') return false;
    first_ = std::max(0, GetSwitchNum(buf, 'S', 0));
    last_ = std::max(0, GetSwitchNum(buf, 'E', 0));
    const int32_t times = GetSwitchNum(buf, 'L', 1);
    TrimAscii(buf);
    if (!buf[0]) return false;
    line_ = text;
    repeat_ = times > 1 ? times - 1 : 0;
    char* mark = std::strchr(buf, '?');
    if (!mark) {
      out->name = buf;
      out->first = first_;
      out->last = last_;
      return true;
    }
    int64_t start = 0, end = 0;
    if (char* star = std::strchr(mark, '*')) {
      *star = 0;
      const char* p = star + 1;
      const int64_t base = ReadNumber(p);
      if (base >= 0) start = end = base;
      if (*p == '-') {
        ++p;
        const int64_t stop = ReadNumber(p);
        if (stop >= 0) end = stop;
      }
      TrimAscii(buf);
    }
    pattern_ = buf;
    number_ = start;
    end_ = end;
    in_run_ = true;
    if (number_ > end_) repeat_ = 0;  // a run of no names gives none in its repeats either
    return false;
  }

  TOVFile* list_ = nullptr;
  std::string name_;
  bool name_taken_ = false;
  bool in_run_ = false;
  std::string line_;         // the line being produced, for its repeats
  int32_t repeat_ = 0;       // how often it is still to be produced
  bool last_plain_ = false;  // the member just produced came from a line without '?'
  bool last_done_ = false;   // it completed a production of its line
  std::string pattern_;
  int64_t number_ = 0, end_ = 0;
  int32_t first_ = 0, last_ = 0;
};

struct ListState {
  TOVFile* file = nullptr;
  SoundSequence sequence;
  SFile* member = nullptr;
  uint64_t production = 0;  // bytes delivered or skipped in the current production of the line
};

ListState* List(SFile* f) { return static_cast<ListState*>(SState(f)->list); }

// A member is done with. When it completed a production of its line and that production
// gave nothing (no byte delivered or skipped), the line's further repeats would give nothing
// either: they are dropped.
void MemberDone(ListState* list) {
  if (!list->sequence.LineDone()) return;
  if (list->production == 0) list->sequence.TakeRepeats(list->sequence.PendingRepeats());
  list->production = 0;
}

// Opens a member with the list's output format; `extra_ms` moves its start further.
SFile* OpenMember(SFile* f, const Member& m, int64_t extra_ms, TOVMessageCallback message) {
  if (extra_ms <= 0)
    return SFileOpen(m.name.c_str(), f->output_rate, f->output_bits, f->output_channels, -m.first, -m.last, 0, 0, 0,
                     0, message);
  // The start moves by milliseconds: the member's frames are turned into milliseconds with
  // its own frame duration, learnt from a first open.
  SFile* probe = SFileOpen(m.name.c_str(), f->output_rate, f->output_bits, f->output_channels, 0, 0, 0, 0, 0, 0,
                           nullptr);
  if (!probe) return nullptr;
  const int32_t duration = SState(probe)->frame_duration;
  SFileClose(probe);
  const int64_t start = SoundTimeMs(-m.first, duration, false) + extra_ms;
  const int64_t end = m.last ? SoundTimeMs(-m.last, duration, true) : 0;
  if (m.last && end <= start) return nullptr;
  return SFileOpen(m.name.c_str(), f->output_rate, f->output_bits, f->output_channels,
                   int32_t(std::min<int64_t>(start, INT32_MAX)), int32_t(std::min<int64_t>(end, INT32_MAX)), 0, 0, 0,
                   0, nullptr);
}

// A member's length in the list's output format.
uint64_t MemberBytes(const SFile* f, const SFile* m) {
  const uint64_t per_source = uint64_t(m->source_frame_size) * uint64_t(m->source_rate);
  if (per_source == 0) return 0;
  const unsigned __int128 bytes = (unsigned __int128)m->total * uint64_t(f->output_rate) *
                                  uint64_t(f->output_bits) * uint64_t(f->output_channels) / 8 / per_source;
  return bytes > UINT64_MAX / 2 ? UINT64_MAX / 2 : uint64_t(bytes);
}

}  // namespace

bool IsSoundList(const std::string& name) {
  if (name.find('?') != std::string::npos) return true;
  const size_t n = name.size();
  if (n < 4 || name[n - 4] != '.') return false;
  std::string ext = name.substr(n - 3);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == "lst";
}

bool ListOpen(SFile* f, const std::string& name, int32_t rate, int32_t bits, int32_t channels, int32_t start,
              int32_t end) {
  if (nesting >= kMaxNesting) {
    too_deep = true;
    return false;
  }
  const Nest nest;
  auto* list = new ListState;
  SState(f)->list = list;
  std::snprintf(f->kind_name, sizeof f->kind_name, "List");
  f->kind = SFILE_KIND_LIST;
  if (name.find('?') == std::string::npos) {
    list->file = TOVFileOpen(4096, name.c_str(), TOVFILE_OPEN_READ);
    if (!list->file) {
      if (f->message) f->message("Error opening the audio input file.", TOV_MSG_ERROR);
      return false;
    }
  }
  list->sequence.Start(list->file, name);
  f->output_rate = rate > 0 ? rate : 0;
  f->output_bits = (bits == 8 || bits == 16) ? bits : 0;
  f->output_channels = (channels == 1 || channels == 2) ? channels : 0;
  Member m;
  uint64_t total = 0, line_total = 0;
  while (list->sequence.Next(&m)) {
    too_deep = false;
    SFile* member = OpenMember(f, m, 0, f->message);
    if (!member) {
      if (too_deep) {
        if (nesting == 1 && f->message) f->message("Error opening the audio input file.", TOV_MSG_ERROR);
        return false;
      }
      list->sequence.EndLine();
      line_total = 0;
      continue;
    }
    if (f->output_rate == 0) f->output_rate = member->output_rate;
    if (f->output_bits == 0) f->output_bits = member->output_bits;
    if (f->output_channels == 0) f->output_channels = member->output_channels;
    const uint64_t frame = uint64_t(f->output_bits * f->output_channels / 8);
    // A repeated line (/L) is measured once and counted as often as it comes.
    const uint64_t bytes = MemberBytes(f, member) / frame * frame;
    line_total = std::min<uint64_t>(line_total + bytes, UINT64_MAX / 2);
    const uint64_t again = uint64_t(list->sequence.PendingRepeats());
    list->sequence.TakeRepeats(int32_t(again));
    total = std::min<unsigned __int128>((unsigned __int128)line_total * again + total + bytes, UINT64_MAX / 2);
    if (list->sequence.LineDone()) line_total = 0;
    SFileClose(member);
  }
  list->sequence.Rewind();
  if (total == 0) {
    if (f->message) f->message("No files in the list file.", TOV_MSG_ERROR);
    return false;
  }
  // The list's own range, in its output format (frame numbers count as 0 here).
  f->source_rate = f->output_rate;
  f->source_bits = f->output_bits;
  f->source_channels = f->output_channels;
  f->source_frame_size = f->output_bits * f->output_channels / 8;
  const int64_t s = std::max<int32_t>(start, 0), e = std::max<int32_t>(end, 0);
  if (s || e) {
    const uint64_t fs = uint64_t(f->source_frame_size), per_second = uint64_t(f->source_rate) * fs;
    const uint64_t skip = uint64_t(s) * per_second / 1000 / fs * fs;
    if (skip < total) {
      f->skip = skip;
      total -= skip;
    }
    if (e >= s) total = std::min(total, uint64_t(e - s) * per_second / 1000 / fs * fs);
  }
  f->total = total;
  return true;
}

int32_t ListGet(SFile* f, uint8_t* dest, int32_t bytes) {
  ListState* list = List(f);
  int32_t done = 0;
  const uint64_t per_second = uint64_t(f->output_rate) * uint64_t(f->output_frame_size);
  while (done < bytes && !f->ended) {
    if (f->remaining == 0) {
      f->ended = 1;
      break;
    }
    if (!list->member) {
      Member m;
      if (!list->sequence.Next(&m)) {
        f->ended = 1;
        break;
      }
      const Nest nest;
      if (nesting > kMaxNesting) return done;
      SFile* member = OpenMember(f, m, 0, nullptr);
      if (!member) {
        list->sequence.EndLine();
        list->production = 0;
        continue;
      }
      if (f->skip) {
        const uint64_t length = MemberBytes(f, member);
        SFileClose(member);
        if (f->skip >= length) {  // wholly inside the skip
          f->skip -= length;
          // So are the repeats of its line that the skip also covers, and every repeat of an
          // empty member: they are passed over unopened.
          const int32_t pending = list->sequence.LastWasPlain() ? list->sequence.PendingRepeats() : 0;
          const uint64_t whole = length ? std::min<uint64_t>(uint64_t(pending), f->skip / length) : uint64_t(pending);
          list->sequence.TakeRepeats(int32_t(whole));
          f->skip -= whole * length;
          list->production += length * (whole + 1);
          MemberDone(list);
          continue;
        }
        const int64_t ms = int64_t(f->skip * 1000 / per_second);
        f->skip = 0;
        member = ms ? OpenMember(f, m, ms, nullptr) : OpenMember(f, m, 0, nullptr);
        if (!member) {
          list->sequence.EndLine();
          list->production = 0;
          continue;
        }
        list->production += length;  // the skip reached into it
      }
      if (member->ended) {  // nothing to deliver
        SFileClose(member);
        MemberDone(list);
        continue;
      }
      list->member = member;
    }
    const int32_t want = int32_t(std::min<uint64_t>(uint64_t(bytes - done), f->remaining));
    const int32_t got = SFileGet(list->member, dest + done, want);
    done += got;
    f->remaining -= uint64_t(got);
    list->production += uint64_t(got);
    if (got < want / f->output_frame_size * f->output_frame_size || got == 0) {
      SFileClose(list->member);
      list->member = nullptr;
      MemberDone(list);
    }
  }
  return done;
}

void ListReset(SFile* f) {
  ListState* list = List(f);
  if (!list) return;
  SFileClose(list->member);
  list->member = nullptr;
  list->production = 0;
  list->sequence.Rewind();
}

void ListClose(SFile* f) {
  ListState* list = List(f);
  if (!list) return;
  SFileClose(list->member);
  if (list->file) TOVFileClose(list->file);
  delete list;
  SState(f)->list = nullptr;
}

}  // namespace input
