// The player's own settings block: a marker followed by 512 characters of '~'. A bound copy
// of the player carries its settings text here instead.
#include "player/settings_block.h"

#define VELD_TILDE16 "~~~~~~~~~~~~~~~~"
#define VELD_TILDE128 VELD_TILDE16 VELD_TILDE16 VELD_TILDE16 VELD_TILDE16 \
  VELD_TILDE16 VELD_TILDE16 VELD_TILDE16 VELD_TILDE16

extern "C" {
extern const char VeldPlayerSettingsBlock[];
__attribute__((used)) const char VeldPlayerSettingsBlock[] =
    VELD_SETTINGS_MARKER VELD_TILDE128 VELD_TILDE128 VELD_TILDE128 VELD_TILDE128;
}

static_assert(sizeof(VeldPlayerSettingsBlock) == veldplay::kSettingsMarkerLength + veldplay::kSettingsBlockChars + 1);
