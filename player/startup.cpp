/*
 * Merges the settings text and the command line into one switch text, then reads it by cutting out
 * each switch it knows. What is left must be the movie list, so a '/' still present means an
 * unknown switch. ParseStartup runs the steps in a fixed order: cancelling switches, repeated
 * switches, the readers, and for a screen saver its own argument, which can override values the
 * readers have set. The text, held in SwitchText, is the state these steps share.
 */
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "player/player_settings.h"
#include "player/switch_text.h"
#include "veld/format/veld_types.h"

namespace veldplay {
namespace {

constexpr size_t kSettingsChars = 511;
constexpr size_t kQuickPlayChars = 256;
// Lets the readers tell a switch that is absent from one given as 0, as in /L0 or /E0.
constexpr int32_t kNotGiven = INT32_MIN;

struct DisplayResolution {
  int32_t width, height;
};
// Indexed by the last two digits of /D; entry 0 only fills the place, as ApplyDisplayMode rejects
// it.
constexpr DisplayResolution kResolutions[14] = {
    {0, 0},     {320, 200}, {320, 240}, {320, 400},  {400, 300},   {480, 360},   {512, 384},
    {640, 400}, {640, 480}, {800, 600}, {960, 720}, {1024, 768}, {1152, 864}, {1280, 1024}};
// Colour-depth codes of the display layer, by the hundreds of /D.
constexpr int32_t kDepthCodes[7] = {16, 24, 32, 8, 1, 2, 3};

// The switch text lives in a growable buffer: the readers only ever shorten it, and "/!"
// appends to it.
struct SwitchText {
  // Kept NUL-terminated for the in-place readers. KeepLast and Append replace the contents and may
  // move them, so a pointer from c() is good only until the next call of either.
  std::vector<char> bytes;
  explicit SwitchText(const std::string& s) : bytes(s.begin(), s.end()) { bytes.push_back('\0'); }
  char* c() { return bytes.data(); }
  void KeepLast() {
    std::string now(c());
    SwitchKeepLast(&now);
    bytes.assign(now.begin(), now.end());
    bytes.push_back('\0');
  }
  void Append(const std::string& s) {
    std::string now(c());
    now += s;
    bytes.assign(now.begin(), now.end());
    bytes.push_back('\0');
  }
};

// Peels the value from the top: 1103 sets the alpha flags and leaves 103, which sets luma only and
// leaves 3, stored in the top bits as 3 << 28. A remainder above 7 adds no option, though flags
// set on the way stay.
void ApplyDisplayOption(int32_t value, PlayerSettings* s) {
  if (value < 0) return;
  if (value >= 1000 && value <= 1999) {
    s->open_flags |= VELD_OPEN_WITH_ALPHA;
    s->copy_flags |= kCopyShowAlpha;
    value %= 1000;
  }
  if (value >= 100 && value <= 199) {
    s->open_flags |= VELD_OPEN_LUMA_ONLY;
    value %= 100;
  }
  if (value <= 7) s->open_flags |= static_cast<uint32_t>(value) << 28;
}

void ApplyDisplayMode(int32_t value, PlayerSettings* s) {
  // Values outside the resolution and depth tables leave the display alone.
  if (value <= 0) return;
  // 208 splits into resolution 8, 640x480, and depth 2, code 32.
  const int32_t res = value % 100, depth = value / 100;
  if (res < 1 || res > 13 || depth > 6) return;
  s->display_mode = value;
  s->mode_width = kResolutions[res].width;
  s->mode_height = kResolutions[res].height;
  s->mode_depth = kDepthCodes[depth];
  s->surface_flags |= kSurfaceChangeMode;
}

void ParseSwitches(SwitchText* text, bool saver, const std::function<std::string()>& quick,
                   PlayerSettings* s) {
  text->KeepLast();
  if (SwitchFlag(text->c(), '!') && quick) {
    // The profile text goes last and repeats are dropped again, so its switches win over those of
    // the settings and the command line.
    std::string extra = quick();
    if (extra.size() > kQuickPlayChars) extra.resize(kQuickPlayChars);
    text->Append(" " + extra);
    text->KeepLast();
  }
  char* t = text->c();
  if (SwitchFlag(t, 'P')) s->open_flags |= VELD_OPEN_WHOLE_FILE;

  // The number is tried before the bare letter: /L3 gives 3, and /L alone means 0, forever.
  const int32_t loops = SwitchNumber(t, 'L', kNotGiven);
  if (loops != kNotGiven) {
    s->loop_count = loops;
  } else if (SwitchFlag(t, 'L')) {
    s->loop_count = 0;
  }

  int32_t num, den;
  SwitchRational(t, 'F', &num, &den, kNotGiven, kNotGiven);
  if (den != kNotGiven) {
    s->rate_num = num;
    s->rate_den = den;
    s->open_flags |= VELD_OPEN_RATE_OVERRIDE;
  } else if (SwitchFlag(t, 'F')) {
    s->rate_num = 0;
    s->rate_den = 0;
    s->open_flags |= VELD_OPEN_RATE_OVERRIDE;
  }

  s->sound_track = SwitchNumber(t, 'T', 0);
  if (s->sound_track != 0) s->open_flags |= VELD_OPEN_TRACK_LIST;
  if (SwitchFlag(t, 'Z')) s->use_queued_sound = true;
  if (SwitchFlag(t, 'S')) s->summary = true;
  s->pos_x = SwitchNumber(t, 'X', kPositionCentre);
  s->pos_y = SwitchNumber(t, 'Y', kPositionCentre);
  SwitchRational(t, 'W', &s->stretch_w_num, &s->stretch_w_den, 0, 1);
  SwitchRational(t, 'H', &s->stretch_h_num, &s->stretch_h_den, 0, 1);
  if (SwitchFlag(t, 'R')) {
    s->black_background = true;
    s->window_style = 2;
  }
  if (SwitchFlag(t, 'C')) s->hide_cursor = true;
  s->read_speed = SwitchNumber(t, 'M', 0);
  if (s->read_speed != 0) s->open_flags |= VELD_OPEN_READ_SPEED;
  const int32_t buffer = SwitchNumber(t, 'E', kNotGiven);
  if (buffer != kNotGiven) {
    s->read_buffer = buffer;
    s->open_flags |= VELD_OPEN_BUFFER_SIZE;
  }
  if (SwitchFlag(t, 'G')) s->open_flags |= VELD_OPEN_NO_PREFILL;
  if (SwitchFlag(t, 'K')) s->open_flags |= VELD_OPEN_NO_BG_READ;
  s->controls = SwitchNumber(t, 'U', 0);
  if (SwitchFlag(t, 'N')) s->open_flags |= VELD_OPEN_DRAW_LATE;
  if (SwitchFlag(t, 'Q')) s->statistics = true;
  if (SwitchFlag(t, 'J')) s->no_focus_pause = true;
  const int32_t style = SwitchNumber(t, 'I', kNotGiven);
  if (style != kNotGiven && style >= 0) {
    // /R has already fixed style 2, so /I101 then changes only topmost; without /R it gives style
    // 1 and topmost.
    if (!s->black_background) s->window_style = style % 100;
    s->topmost = (style / 100) != 0;
  }
  ApplyDisplayOption(SwitchNumber(t, 'A', 0), s);
  ApplyDisplayMode(SwitchNumber(t, 'D', 0), s);
  // Read for a screen saver too, so that the switch is cut from the text and not taken for an
  // unknown one; its value is then dropped in favour of style 2.
  const int32_t blit = SwitchNumber(t, 'B', 0);
  s->parent_window = SwitchNumber(t, '#', 0);

  if (saver) {
    s->loop_count = 0;
    s->black_background = true;
    s->window_style = 2;
    s->hide_cursor = true;
    s->surface_flags = (s->surface_flags & ~kSurfaceStyleMask) | 2u;
  } else {
    s->surface_flags |= static_cast<uint32_t>(blit) & kSurfaceStyleMask;
  }
}

// Reads the screen-saver argument of the command line. Returns false when the program
// ends here (with `action` set).
bool ParseSaverArgument(const std::string& line, StartupResult* r) {
  PlayerSettings& s = r->settings;
  // The first '/' or '-' counts and letter case does not matter; with no letter the run is
  // kSaverPlain.
  const size_t at = line.find_first_of("/-");
  const char letter = (at == std::string::npos || at + 1 >= line.size())
                          ? '\0'
                          : static_cast<char>(std::tolower(static_cast<unsigned char>(line[at + 1])));
  if (letter == 'c') {
    r->action = StartAction::kSaverConfig;
    return false;
  }
  if (letter == 'p') {
    size_t d = line.find_first_of("0123456789", at + 2);
    uint64_t id = 0;
    bool any = false;
    while (d != std::string::npos && d < line.size() && std::isdigit(static_cast<unsigned char>(line[d]))) {
      id = id * 10 + static_cast<uint64_t>(line[d] - '0');
      if (id > (1ull << 62)) break;
      any = true;
      ++d;
    }
    // Window ids 1 to 3 cannot be windows; they end the program like a missing one.
    if (!any || id <= 3) {
      r->action = StartAction::kExitQuietly;
      return false;
    }
    s.saver_mode = static_cast<int64_t>(id);
    // Undoes a /D from the settings text: the preview runs inside another window and must not
    // change the screen mode.
    s.display_mode = 0;
    s.mode_width = s.mode_height = s.mode_depth = 0;
    s.surface_flags &= ~kSurfaceChangeMode;
    s.sound_track = -1;
    s.open_flags |= VELD_OPEN_TRACK_LIST;
    s.pos_x = 0;
    s.pos_y = 0;
    s.parent_window = s.saver_mode;
    // The stretch size becomes the preview window's client size once it is known.
    s.stretch_w_den = s.stretch_h_den = 1;
    return true;
  }
  s.saver_mode = (letter == 's') ? kSaverFull : kSaverPlain;
  s.topmost = true;
  s.controls = kControlNoPause | kControlNoSkip | kControlNoQuit | 8;
  return true;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

bool IsSaverName(const std::string& program_path) {
  std::string name = program_path;
  if (!name.empty() && name.back() == '"') name.pop_back();
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 3);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == "scr";
}

std::string JoinArguments(int argc, const char* const* argv,
                          const std::function<bool(const std::string&)>& exists) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i] ? argv[i] : "";
    // /L3 passes as a switch, /home/a.vel becomes \home\a.vel because of its second '/', and /clip
    // is changed only when exists finds that file.
    const bool switch_like = !a.empty() && a[0] == '/' && a.find('/', 1) == std::string::npos &&
                             !(exists && exists(a));
    if (!switch_like) std::replace(a.begin(), a.end(), '/', '\\');
    bool blank = a.empty();
    for (char c : a) blank = blank || static_cast<unsigned char>(c) <= ' ';
    if (!line.empty()) line += ' ';
    line += blank ? "\"" + a + "\"" : a;
  }
  return line;
}

std::string MovieFilePath(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

StartupResult ParseStartup(const StartupInput& in) {
  StartupResult r;
  std::string settings = in.settings_block.substr(0, std::min(in.settings_block.size(), kSettingsChars));
  const size_t tilde = settings.find('~');
  if (tilde != std::string::npos) settings.resize(tilde);
  // A zero byte would end the text for the readers and hide the command line appended after it.
  settings = settings.substr(0, std::strlen(settings.c_str()));

  const bool saver = IsSaverName(in.program_path);
  // A saver's arguments stay out because /c, /p and /s mean other things as player switches.
  // Otherwise the command line comes last, which makes its switches win when KeepLast drops
  // repeats.
  SwitchText text(saver ? settings : settings + in.command_line);
  // A /-L on the command line takes back the /L of the settings text here, before any reader can
  // act on it.
  SwitchCancel(text.c());
  ParseSwitches(&text, saver, in.quick_play, &r.settings);

  if (saver && !ParseSaverArgument(in.command_line, &r)) return r;

  if (SwitchFlag(text.c(), '?')) {
    r.action = StartAction::kHelpAsked;
    return r;
  }
  const std::string rest(text.c());
  r.movies = TrimBlanks(rest);
  const size_t unknown = rest.find('/');
  // Known switches are gone by now, and JoinArguments turned the '/' of file name arguments into
  // '\', so this one starts a switch that no reader took.
  if (unknown != std::string::npos) {
    r.unknown_switch = rest.substr(unknown, 2);
    r.action = StartAction::kHelp;
  } else if (r.movies.empty()) {
    r.action = StartAction::kHelp;
  }
  return r;
}

}  // namespace veldplay
