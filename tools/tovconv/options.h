// tovconv's command line: the input and output, the long options and the library switches
// after "--", turned into the arguments of the graphics and sound inputs and the outputs.
#pragma once
#include <cstdint>
#include <string>

namespace tovconv {

// The arguments of GFileOpen and GFileGet.
struct PictureArgs {
  uint32_t flags = 0;
  int32_t input_rate_num = 0, input_rate_den = 0, output_rate_num = 0, output_rate_den = 0;
  int32_t median = 0;
  uint32_t softening = 0;
  int32_t levels = 0, brightness = 100;
  float gamma = 1.0f;
  int32_t black_threshold = 0;
  int32_t width_code = 0, height_code = 0;
  int32_t window_x = 0, window_y = 0, window_width = 0, window_height = 0;
  int32_t first_frame = 0, last_frame = 0;
  int32_t palette_interval = 65536, palette_first = 0, palette_size = 256, palette_kept = 0;
  int32_t palette_mode = 0, filter_mode = 0;
  char palette_file[260] = {};
};

// The arguments of SFileOpen.
struct SoundArgs {
  int32_t rate = 0, bits = 0, channels = 0;
  int32_t start = 0, end = 0, track = 0, raw_format = 0;
  uint64_t raw_offset = 0;
};

struct Options {
  std::string input, output;
  std::string sound;  // --sound: another sound source
  bool no_sound = false;
  bool force = false;
  bool quiet = false;
  bool window = false;
  bool eight_bit = false;    // --8bit (also chosen for outputs that take only 8-bit frames)
  std::string codec;         // "", "raw" or "mjpeg"
  int quality = -1;          // --quality: JPEG or Veld quality
  uint32_t bitrate = 0;      // Veld: bits a second
  int keyint = 60;           // Veld
  int audio_level = -1;      // --audio-level: Veld (default 20) or Tumbler sound level
  int tumbler_level = 104;   // /L: the Tumbler sound level
  bool loop_sound = false;   // --loop-sound or /P: Tumbler sound read again to fill the movie
  PictureArgs picture;
  SoundArgs sound_args;
};

// 0: parsed; 1: --help or --version was printed (exit 0); 2: a usage error was printed.
int ParseOptions(int argc, char** argv, Options* options);

void PrintUsage(bool to_stdout);

}  // namespace tovconv
