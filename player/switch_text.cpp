/*
 * Passes the switch calls on to the toolkit readers, which edit the text in place, and adds one
 * step of its own that drops repeated switches. SwitchKeepLast does not cut switches itself: it
 * plants a cancelling switch before the last repeat and lets RemoveMinusSwitches do the removal,
 * so values go the same way as with a typed /-X.
 */
#include "player/switch_text.h"

#include <cctype>
#include <vector>

#include "util/numbers.h"
#include "util/switches.h"

namespace veldplay {

int SwitchFlag(char* line, char letter) { return GetSwitch(line, letter); }

int32_t SwitchNumber(char* line, char letter, int32_t def) { return GetSwitchNum(line, letter, def); }

void SwitchRational(char* line, char letter, int32_t* num, int32_t* den, int32_t def_num,
                    int32_t def_den) {
  GetSwitchFractional(line, letter, num, den, def_num, def_den);
}

void SwitchCancel(char* line) { RemoveMinusSwitches(line); }

void SwitchKeepLast(std::string* line) {
  auto letter_at = [&](size_t i) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>((*line)[i + 1])));
  };
  // Also the guard for letter_at, which reads the byte after i unchecked.
  auto is_switch = [&](size_t i) {
    return (*line)[i] == '/' && i + 1 < line->size() && static_cast<unsigned char>((*line)[i + 1]) > ' ' &&
           (*line)[i + 1] != '-';
  };
  // Letters already handled, so the scan can restart from the end after a rewrite and skip them.
  std::vector<char> done;
  for (size_t i = line->size(); i-- > 0;) {
    if (!is_switch(i)) continue;
    const char letter = letter_at(i);
    bool seen = false;
    for (char d : done) seen = seen || d == letter;
    if (seen) continue;
    done.push_back(letter);
    bool earlier = false;
    for (size_t j = 0; j < i && !earlier; ++j) earlier = is_switch(j) && letter_at(j) == letter;
    if (!earlier) continue;
    // "/-X" in front of the last one takes back every earlier "/X".
    std::vector<char> buf(line->begin(), line->end());
    // /L3 a.vel /L5 becomes /L3 a.vel /-L/L5, and after the removal only /L5 is left beside a.vel.
    buf.insert(buf.begin() + static_cast<std::ptrdiff_t>(i), {'/', '-', (*line)[i + 1]});
    buf.push_back('\0');
    RemoveMinusSwitches(buf.data());
    *line = buf.data();
    // Positions before `i` moved; start again from the end (each letter is done once).
    i = line->size();
  }
}

const char* ParseRational(const char* text, int32_t* num, int32_t* den) { return atofr(text, num, den); }

void ReduceRational(int32_t* num, int32_t* den) { GCDNums(num, den); }

}  // namespace veldplay
