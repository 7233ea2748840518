/*
 * Turns the command line into an Options in two passes. The first walks the arguments, sets the
 * force and quiet flags at once, keeps the other long options with their values in a list and
 * joins what follows "--" into one line. That line is then read twice, once for pictures and once
 * for sound, and only afterwards is the list applied, so a long option replaces what a switch set.
 * Numbers go through range-checked helpers, and the first bad one ends the parse with code 2.
 */
#include "tools/tovconv/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "include/tovutil.h"
#include "include/tovutil_huff.h"
#include "tools/common/tool_common.h"

namespace tovconv {
namespace {

// The limits and defaults quoted here are written out again in ParseOptions and the Options
// fields, so a change to one needs the other. The text goes through fputs, so a percent sign in it
// needs no doubling.
const char kUsage[] =
    "usage: tovconv INPUT OUTPUT [options] [-- SWITCHES...]\n"
    "\n"
    "Converts pictures and sound. INPUT: a still image, a numbered pattern (pic????.png,\n"
    "pic??.bmp*1-250), a list file (.lst), an AVI, RLA, raw frame file, Flic, Tumbler or\n"
    "Veld movie, or a player copy. OUTPUT by its extension: .vel a Veld movie; .tbr a\n"
    "Tumbler movie; .avi an AVI file; .bmp .jpg .png .tga .tif (and for 8-bit frames .pcx\n"
    ".gif) numbered pictures (out.png: out000.png, ...); .flc or no extension a Flic; .wav\n"
    "the sound only.\n"
    "\n"
    "  -y, --force          replace an existing output without asking\n"
    "  --sound FILE         sound from FILE (wave, raw, AVI, Tumbler, Veld, list), not INPUT\n"
    "  --no-sound           leave the sound out\n"
    "  --size WxH           output size in pixels (0: the source's, -1: keep the aspect)\n"
    "  --scale F            scale both sides by F (0.5 halves)\n"
    "  --crop X,Y,W,H       the window of the scaled picture to keep\n"
    "  --rate N/D           output frame rate (default: the input rate)\n"
    "  --input-rate N/D     the source's frame rate (pictures: default 15/1)\n"
    "  --start N, --end N   first and last source frame (from 1)\n"
    "  --filter box|triangle|none   scaling filter\n"
    "  --gamma G            gamma (1: none)\n"
    "  --8bit               8-bit frames with computed palettes (always for Flic, Tumbler,\n"
    "                       GIF and PCX)\n"
    "  --colours N          palette size for 8-bit frames, 2 to 256\n"
    "  --codec raw|mjpeg    AVI frames: uncompressed (default) or Motion-JPEG\n"
    "  --quality Q          JPEG quality 1-100 (pictures, Motion-JPEG), Veld quality 0-100\n"
    "  --bitrate K          Veld: aim at K kbit/s\n"
    "  --keyint N           Veld: a key frame at least every N frames (default 60)\n"
    "  --audio-level L      Veld: sound level 0 (best) to 99 (default 20); Tumbler: 0-99\n"
    "                       delta-coded (0 lossless), 100-199 and 200-299 transform-coded\n"
    "                       (DCT, FFT; the last two digits the quality), default 104\n"
    "  --loop-sound         Tumbler: the sound again from its start until the movie ends\n"
    "  --sound-rate HZ      sound sample rate\n"
    "  --mono               mono sound\n"
    "  --window             show the status window instead of the terminal progress line\n"
    "  -q, --quiet          no progress line\n"
    "  -h, --help           this text;  --version  the toolkit's version\n"
    "\n"
    "After --, the library's own switches (one command line): /S /E range, /X /Y /W /H window,\n"
    "/( /) size codes, /F /A input and output rates, /Z /; open flags, /Q /I /U /$ /D /T /&\n"
    "palette options, /: /{ /} /[ /~ /] filters; sound /R rate, /B bits, /C channels, /T\n"
    "track; Tumbler sound /L level, /P looped. Long options override them.\n"
    "Exit codes: 0 converted, 1 failed or cancelled, 2 usage error.\n";

// Returns the usage-error code so that a caller can print and leave in one statement, as in return
// Bad(...).
int Bad(const std::string& text) {
  std::fprintf(stderr, "tovconv: %s\n", text.c_str());
  return 2;
}

// Leaves *out alone on failure. Base 10 only: "010" is ten, and "0x10" is refused because the scan
// stops at the x.
bool Integer(const std::string& text, int64_t min, int64_t max, int64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Text too big for a long long comes back clamped to its limits, which the range test below
  // refuses for the ranges used here.
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // A non-zero *end means characters were left over, as in "12px", or that no digit was found at
  // all.
  if (*end || v < min || v > max) return false;
  *out = v;
  return true;
}

bool Number(const std::string& text, double min, double max, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan"; a NaN compares false with both limits and would pass the
  // range test without isfinite.
  if (*end || !std::isfinite(v) || v < min || v > max) return false;
  *out = v;
  return true;
}

// Splits "a,b,c" (or "WxH" with sep 'x') into exactly `count` integers.
bool Integers(const std::string& text, char sep, size_t count, int64_t min, int64_t max, std::vector<int64_t>* out) {
  // May leave the numbers read so far in *out when it fails, so the list is only meaningful after
  // a true return.
  out->clear();
  size_t at = 0;
  while (true) {
    const size_t next = text.find(sep, at);
    int64_t v = 0;
    // Empty pieces fail in Integer, so "640x" and "1,,3" are refused. For "640x480" the first
    // piece is characters 0 to 2, then the scan goes on at 4 and takes the rest.
    if (!Integer(text.substr(at, next == std::string::npos ? std::string::npos : next - at), min, max, &v)) return false;
    out->push_back(v);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  // Too many numbers are noticed only here: "640x480x2" parses as three, not the two wanted.
  return out->size() == count;
}

}  // namespace

void PrintUsage(bool to_stdout) { std::fputs(kUsage, to_stdout ? stdout : stderr); }

// Expects a freshly made Options, as most fields of options not given keep their defaults. It
// writes into *o as it goes, so after a non-zero return *o may be half filled.
int ParseOptions(int argc, char** argv, Options* o) {
  std::vector<std::string> positional;
  std::string switches;
  // Long options are applied after the library switches, so they are kept until then.
  std::vector<std::pair<std::string, std::string>> longs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      // Everything after "--" belongs to the library, even "-h" or a file name, so INPUT and
      // OUTPUT must come before it. The pieces are joined by single spaces.
      for (++i; i < argc; ++i) switches += std::string(switches.empty() ? "" : " ") + argv[i];
      break;
    }
    // Leaves at once, before the names are checked, so help works without INPUT and OUTPUT. A bad
    // argument standing earlier on the line still wins.
    if (a == "-h" || a == "--help") {
      PrintUsage(true);
      return 1;
    }
    if (a == "--version") {
      tools::PrintVersion("tovconv");
      return 1;
    }
    if (a == "-y" || a == "--force") {
      o->force = true;
    } else if (a == "-q" || a == "--quiet") {
      o->quiet = true;
    } else if (a == "--no-sound" || a == "--mono" || a == "--8bit" || a == "--window" || a == "--loop-sound") {
      longs.emplace_back(a, "");
    } else if (a == "--sound" || a == "--size" || a == "--scale" || a == "--crop" || a == "--rate" || a == "--input-rate" ||
               a == "--start" || a == "--end" || a == "--filter" || a == "--gamma" || a == "--colours" ||
               a == "--colors" || a == "--codec" || a == "--quality" || a == "--sound-rate" || a == "--bitrate" ||
               a == "--keyint" || a == "--audio-level") {
      // The next argument is taken as the value whatever it looks like, which lets "--size -1x480"
      // through although it starts with a minus.
      if (i + 1 >= argc) return Bad(a + ": needs a value");
      longs.emplace_back(a, argv[++i]);
    } else if (a.size() > 1 && a[0] == '-') {
      Bad("unknown option " + a);
      PrintUsage(false);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  // With no name or just one, the usage text alone is printed; with three or more, the count comes
  // first, which helps to spot an unquoted space in a name.
  if (positional.size() != 2) {
    if (positional.size() > 2) Bad("give one INPUT and one OUTPUT (" + std::to_string(positional.size()) + " names given)");
    PrintUsage(false);
    return 2;
  }
  o->input = positional[0];
  o->output = positional[1];
  // An empty argument is not taken for an option above, so it counts as a name and has to be
  // caught here.
  if (o->input.empty() || o->output.empty()) return Bad("empty file name");

  // The library's own switches first: graphics and sound each read their copy of the line
  // (both know /S, /E and /T, in their own units).
  if (switches.size() > 4000) return Bad("the switches after -- are too long");
  PictureArgs& p = o->picture;
  {
    // The parsers take a writable, zero-terminated char buffer. Each of the two blocks builds its
    // own from switches, so nothing the first does to its copy reaches the second.
    std::vector<char> line(switches.begin(), switches.end());
    line.push_back(0);
    RemoveMinusSwitches(line.data());
    GFileCommandLine(line.data(), &p.flags, &p.input_rate_num, &p.input_rate_den, &p.output_rate_num,
                     &p.output_rate_den, &p.median, &p.softening, &p.levels, &p.brightness, &p.gamma,
                     &p.black_threshold, &p.width_code, &p.height_code, &p.window_x, &p.window_y, &p.window_width,
                     &p.window_height, &p.first_frame, &p.last_frame, &p.palette_interval, &p.palette_first,
                     &p.palette_size, &p.palette_kept, &p.palette_mode, &p.filter_mode, p.palette_file);
  }
  {
    std::vector<char> line(switches.begin(), switches.end());
    line.push_back(0);
    RemoveMinusSwitches(line.data());
    SoundArgs& s = o->sound_args;
    // The compressed sound writer's /L and /P, then the sound input's switches.
    int32_t level = 104, loop = 0;
    // level and loop go through locals because loop_sound is a bool while the parser writes an
    // int32_t. 104 repeats the default of tumbler_level.
    CSFileCommandline(line.data(), &level, &loop, &s.rate, &s.bits, &s.channels, &s.start, &s.end, &s.track,
                      &s.raw_format, &s.raw_offset);
    o->tumbler_level = level;
    o->loop_sound = loop != 0;
  }
  // Must follow GFileCommandLine, which fills the flags: a pixel format chosen by a switch implies
  // 8-bit frames, as --8bit does.
  if (p.flags & GFILE_PIXEL_FORMAT_MASK) o->eight_bit = true;

  // Applied in the order typed, so the last one wins: "--size 640x480 --scale 0.5" ends with the
  // scale. A new option needs a branch here as well as its name in the first pass, as an unmatched
  // name is passed over silently.
  for (const auto& [name, v] : longs) {
    int64_t n = 0;
    double x = 0;
    std::vector<int64_t> list;
    if (name == "--no-sound") {
      o->no_sound = true;
    } else if (name == "--mono") {
      o->sound_args.channels = 1;
    } else if (name == "--8bit") {
      o->eight_bit = true;
    } else if (name == "--window") {
      o->window = true;
    } else if (name == "--loop-sound") {
      o->loop_sound = true;
    } else if (name == "--sound") {
      // An empty name would look the same as --sound not being given.
      if (v.empty()) return Bad("--sound: needs a file");
      o->sound = v;
    } else if (name == "--size") {
      if (!Integers(v, 'x', 2, -1, 32768, &list))
        return Bad("--size: '" + v + "' is not WxH (whole numbers, 0 the source's, -1 keeping the aspect)");
      p.width_code = int32_t(list[0]);
      p.height_code = int32_t(list[1]);
    } else if (name == "--scale") {
      // The limits give codes from -1001 to -65000, with 0.5 as -1500, so a factor cannot be
      // mistaken for the 0 and -1 of --size.
      if (!Number(v, 0.001, 64, &x)) return Bad("--scale: '" + v + "' is not a factor from 0.001 to 64");
      // Thousandths below -1000: -1000 - 1000 x factor.
      p.width_code = p.height_code = -1000 - int32_t(std::lround(x * 1000));
    } else if (name == "--crop") {
      if (!Integers(v, ',', 4, 0, 32768, &list)) return Bad("--crop: '" + v + "' is not X,Y,W,H (whole numbers)");
      p.window_x = int32_t(list[0]);
      p.window_y = int32_t(list[1]);
      p.window_width = int32_t(list[2]);
      p.window_height = int32_t(list[3]);
    } else if (name == "--rate" || name == "--input-rate") {
      uint32_t num = 0, den = 0;
      // ParseRate yields unsigned values, but the fields are int32_t, so anything above INT32_MAX
      // is refused before the casts.
      if (!tools::ParseRate(v, &num, &den) || num > INT32_MAX || den > INT32_MAX)
        return Bad(name + ": '" + v + "' is not a rate N/D of whole numbers from 1");
      (name == "--rate" ? p.output_rate_num : p.input_rate_num) = int32_t(num);
      (name == "--rate" ? p.output_rate_den : p.input_rate_den) = int32_t(den);
    } else if (name == "--start" || name == "--end") {
      // Frames count from 1, which keeps 0 free as the default for "not given". The sound gets the
      // same number negated, and the upper limit still fits an int32_t then.
      if (!Integer(v, 1, 0x7FFFFFFF, &n)) return Bad(tools::BadNumber(name, v, 1, 0x7FFFFFFF));
      if (name == "--start") {
        p.first_frame = int32_t(n);
        o->sound_args.start = -int32_t(n);
      } else {
        p.last_frame = int32_t(n);
        o->sound_args.end = -int32_t(n);
      }
    } else if (name == "--filter") {
      // Both bits are cleared first so that the choice replaces a filter set by a switch; "none"
      // needs nothing more.
      p.flags &= ~(GFILE_FILTER_BOX | GFILE_FILTER_TRIANGLE);
      if (v == "box") p.flags |= GFILE_FILTER_BOX;
      else if (v == "triangle") p.flags |= GFILE_FILTER_TRIANGLE;
      else if (v != "none") return Bad("--filter: '" + v + "' is none of box, triangle, none");
    } else if (name == "--gamma") {
      if (!Number(v, 0.05, 20, &x)) return Bad("--gamma: '" + v + "' is not a number from 0.05 to 20");
      p.gamma = float(x);
    } else if (name == "--colours" || name == "--colors") {
      // Also puts palette_first back to 0, undoing a switch, so that even 256 colours fit from the
      // first entry on.
      if (!Integer(v, 2, 256, &n)) return Bad(tools::BadNumber(name, v, 2, 256));
      p.palette_size = int32_t(n);
      p.palette_first = 0;
      o->eight_bit = true;
    } else if (name == "--codec") {
      if (v != "raw" && v != "mjpeg") return Bad("--codec: '" + v + "' is neither raw nor mjpeg");
      o->codec = v;
    } else if (name == "--quality") {
      // 0 is a valid value, which is why the default is -1.
      if (!Integer(v, 0, 100, &n)) return Bad(tools::BadNumber(name, v, 0, 100));
      o->quality = int(n);
    } else if (name == "--bitrate") {
      // The upper limit keeps the product in 32 bits: 4000000 x 1000 is 4000000000, below
      // 4294967296.
      if (!Integer(v, 1, 4000000, &n)) return Bad(tools::BadNumber(name, v, 1, 4000000));
      o->bitrate = uint32_t(n) * 1000u;
    } else if (name == "--keyint") {
      if (!Integer(v, 1, 0x7FFFFFFF, &n)) return Bad(tools::BadNumber(name, v, 1, 0x7FFFFFFF));
      o->keyint = int(n);
    } else if (name == "--audio-level") {
      // Veld sound takes 0-99; Tumbler sound also the transform codec's 100-299.
      if (!Integer(v, 0, 299, &n)) return Bad(tools::BadNumber(name, v, 0, 299));
      o->audio_level = int(n);
    } else if (name == "--sound-rate") {
      if (!Integer(v, 1000, 192000, &n)) return Bad(tools::BadNumber(name, v, 1000, 192000));
      o->sound_args.rate = int32_t(n);
    }
  }
  return 0;
}

}  // namespace tovconv
