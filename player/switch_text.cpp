#include "player/switch_text.h"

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

const char* ParseRational(const char* text, int32_t* num, int32_t* den) { return atofr(text, num, den); }

void ReduceRational(int32_t* num, int32_t* den) { GCDNums(num, den); }

}  // namespace veldplay
