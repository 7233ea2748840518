// tovtool info INPUT [-- SWITCHES...]
// tovtool frames INPUT -o OUT.raw [--png DIR] [-- SWITCHES...]
//
// frames: reads the switches with GFileCommandLine, fetches exactly output-frame-count frames
// and writes each one to OUT: window height rows of window width pixels of 4 bytes (blue,
// green, red, top byte); with --png DIR also DIR/frameNNNNNN.png.
//
// Opens INPUT with the conversion library's graphics input and prints the fields of the
// opened record, one "name: value" per line. The switches after "--" are joined into one
// command line and read with GFileCommandLine into the open's arguments (/S /E first and
// last frame, /X /Y /W /H the window, /( /) size codes, /F /A input and output rates, /Z /;
// open flags, /Q /I /U /$ /D /T /& palette options). Messages of the library go to stderr, prefixed by their kind.
#include <tovutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "tools/tovtool/flic_cmd.h"
#include "tools/tovtool/sound_cmd.h"
#include "tools/tovtool/tumbler_cmd.h"

namespace {

// Goes to stdout with exit code 0 when help is asked for, and to stderr with code 2 on a usage
// error. The sound, flic and tumbler commands keep their own texts.
const char* kUsage =
    "usage: tovtool info INPUT [-- SWITCHES...]\n"
    "       tovtool sound INPUT -o OUT [--wav] [-- SWITCHES...]   (tovtool sound --help)\n"
    "       tovtool flic FILE -o OUT.raw                           (tovtool flic --help)\n"
    "       tovtool tumbler MOVIE --out PREFIX [--steps S]         (tovtool tumbler --help)\n"
    "\n"
    "Opens INPUT (a still image, numbered pattern such as frame??.bmp*1-30, list file, AVI,\n"
    "RLA, raw frame file or Veld movie) and prints what the library sees, one field a line.\n"
    "Switches after -- (one command line): /S first frame, /E last frame, /X /Y /W /H window,\n"
    "/(W /)H size codes (rationals; -1 keeps the aspect), /F input rate, /A output rate,\n"
    "/Z and /; open flags, /Q /I /U /$ /D /T /& palette options.\n"
    "Exit codes: 0 opened, 1 the input could not be opened, 2 usage error.\n"
    "\n"
    "usage: tovtool frames INPUT -o OUT.raw [--png DIR] [-- SWITCHES...]\n"
    "\n"
    "Fetches every output frame of INPUT and writes them one after another to OUT.raw: for\n"
    "each frame, window-height rows of window-width pixels of 4 bytes (blue, green, red, top\n"
    "byte). --png DIR also writes DIR/frame000000.png and so on. The switches are those of\n"
    "info plus the filters: /: softening, /{ levels, /} black threshold, /[ brightness %,\n"
    "/~ median, /] gamma (1/exponent).\n"
    "Exit codes: 0 written, 1 the input could not be opened or a frame not fetched, 2 usage\n"
    "error, 3 the output could not be written.\n";

// Callback handed to GFileOpen. The kind is an index into kNames, so 2 prints "error: ..."; a kind
// outside 0 to 4 falls back to "message" instead of reading past the table. A null text prints as
// an empty one.
int32_t Message(const char* text, int32_t kind) {
  static const char* const kNames[] = {"status", "first", "error", "declined", "warning"};
  const char* name = kind >= 0 && kind <= 4 ? kNames[kind] : "message";
  std::fprintf(stderr, "%s: %s\n", name, text ? text : "");
  return 0;
}

// A 32-bit frame, or an 8-bit one shown through its palette.
bool WritePng(const std::string& path, const uint8_t* frame, int32_t width, int32_t height, int32_t pitch,
              const uint8_t (*palette)[3] = nullptr) {
  // Packed without row padding, three bytes a pixel, whatever the pitch of the source. The factors
  // are widened to size_t before multiplying so that a large picture does not overflow 32 bits.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* q = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      if (palette) {
        // In an 8-bit frame each byte is an index into the palette, whose entries are already in
        // red, green, blue order and are copied as they stand.
        const uint8_t* c = palette[frame[size_t(y) * size_t(pitch) + size_t(x)]];
        q[0] = c[0];
        q[1] = c[1];
        q[2] = c[2];
        continue;
      }
      // 32-bit pixels lie as blue, green, red, top byte. The first and third are swapped and the
      // fourth is dropped: 10 20 30 FF becomes 30 20 10.
      const uint8_t* p = frame + size_t(y) * size_t(pitch) + size_t(x) * 4;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  png_image image;
  // libpng's simplified interface needs the structure cleared and its version set before the write
  // call; otherwise it refuses the image.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // The stride is width * 3 because rgb has no padding; being positive, it means the top row comes
  // first. No colour map is passed, since palette frames were expanded above.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
}

// Runs the frames command: parses its arguments, opens the input, then fetches and writes frame by
// frame. Returns the process exit code: 0, 1, 2 or 3 as listed in kUsage.
int Frames(int argc, char** argv) {
  std::string input, output, png_dir;
  int i = 2;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    // Leaves i on the "--" itself, so the ++i that starts the joining loop below moves to the
    // first switch. Without "--", i equals argc and that loop does not run.
    if (a == "--") break;
    // An -o or --png that is the last argument has no value, fails this test and ends in the usage
    // branch, as does a second plain argument.
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--png" && i + 1 < argc) {
      png_dir = argv[++i];
    } else if (input.empty() && !a.empty() && a[0] != '-') {
      input = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string joined;
  for (++i; i < argc; ++i) {
    if (!joined.empty()) joined += ' ';
    joined += argv[i];
  }
  // The library calls take a writable, zero-terminated char array, so the text is copied out of
  // the string. A vector sets no length limit here.
  std::vector<char> line(joined.begin(), joined.end());
  line.push_back(0);
  RemoveMinusSwitches(line.data());
  uint32_t flags = 0, softening = 0;
  // None of these has a value until GFileCommandLine has run, so nothing may read them before that
  // call. Only flags, softening and gamma start with one.
  int32_t in_num, in_den, out_num, out_den, median, levels, brightness, black, wcode, hcode, x, y, ww, wh, first,
      last, interval, index, size, kept, mode, filter;
  float gamma = 1.0f;
  char palette_file[260];
  GFileCommandLine(line.data(), &flags, &in_num, &in_den, &out_num, &out_den, &median, &softening, &levels,
                   &brightness, &gamma, &black, &wcode, &hcode, &x, &y, &ww, &wh, &first, &last, &interval, &index,
                   &size, &kept, &mode, &filter, palette_file);
  GFile* g = GFileOpen(input.c_str(), flags, in_num, in_den, out_num, out_den, wcode, hcode, x, y, ww, wh, first,
                       last, interval, index, size, kept, mode, filter, palette_file, nullptr, Message);
  // No text of the tool's own is printed here; what the library reported has already gone through
  // Message. OUT has not been created yet, so a failed open leaves an existing file untouched.
  if (!g) return 1;
  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "tovtool: cannot create %s\n", output.c_str());
    GFileClose(g);
    return 3;
  }
  // Both the exit code and the loop's stop signal: 1 for a frame that could not be fetched, 3 for
  // a failed write. Any value but 0 ends the loops.
  int rc = 0;
  const int32_t count = g->output_frame_count;
  for (int32_t k = 0; k < count && rc == 0; ++k) {
    // Each successful call supplies the next frame in g->frame_buffer, so a frame has to be
    // written before the following fetch. The filter values are passed again every time. Messages
    // count frames from 1, PNG names from 0.
    if (!GFileGet(g, median, softening, levels, brightness, gamma, black)) {
      std::fprintf(stderr, "tovtool: frame %d could not be fetched\n", k + 1);
      rc = 1;
      break;
    }
    // An 8-bit frame is preceded by its 768-byte palette, repeated for every frame since it may
    // change. True-colour frames have no such prefix, so the record size in OUT depends on the
    // mode.
    if (!g->true_colour && std::fwrite(g->palette, 1, 768, out) != 768) rc = 3;
    // Bytes of visible pixels in a row, without the padding that frame_pitch may include. A
    // 101-pixel 8-bit row with a pitch of 104 writes 101 bytes and skips 3.
    const size_t row = size_t(g->window_width) * (g->true_colour ? 4 : 1);
    for (int32_t r = 0; r < g->window_height && rc == 0; ++r)
      if (std::fwrite(g->frame_buffer + size_t(r) * size_t(g->frame_pitch), 1, row, out) != row) rc = 3;
    if (rc == 0 && !png_dir.empty()) {
      char name[32];
      // The number is padded to six digits, so k = 12 gives /frame000012.png. Even a ten-digit
      // number needs only 21 bytes with the terminator. The directory is not created here, so it
      // has to exist.
      std::snprintf(name, sizeof name, "/frame%06d.png", k);
      if (!WritePng(png_dir + name, g->frame_buffer, g->window_width, g->window_height, g->frame_pitch,
                    g->true_colour ? nullptr : g->palette))
        rc = 3;
    }
    if (rc == 3) std::fprintf(stderr, "tovtool: cannot write frame %d\n", k + 1);
  }
  // Buffered data may reach the disk only at the close, so a full disk can show up first here. An
  // earlier failure keeps its own code and message.
  if (std::fclose(out) != 0 && rc == 0) {
    std::fprintf(stderr, "tovtool: cannot write %s\n", output.c_str());
    rc = 3;
  }
  GFileClose(g);
  return rc;
}

}  // namespace

// Subcommands receive the whole argv and start reading at index 2. Whatever is none of them must
// be a well-formed info call.
int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "frames") == 0) return Frames(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "sound") == 0) return RunSoundCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "flic") == 0) return RunFlicCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "tumbler") == 0) return RunTumblerCommand(argc, argv);
  // info needs INPUT in argv[2], and anything after it must begin with "--": "info a.avi /S5" is a
  // usage error, while "info a.avi -- /S5" is accepted.
  if (argc < 3 || std::strcmp(argv[1], "info") != 0 || (argc > 3 && std::strcmp(argv[3], "--") != 0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string joined;
  for (int i = 4; i < argc; ++i) {
    if (!joined.empty()) joined += ' ';
    joined += argv[i];
  }
  // Keeps the text, with its terminator, inside the 1024 bytes of line below, so snprintf cannot
  // cut a switch in half.
  if (joined.size() > 1000) {
    std::fprintf(stderr, "tovtool: the switches are too long\n");
    return 2;
  }
  char line[1024];
  std::snprintf(line, sizeof line, "%s", joined.c_str());
  RemoveMinusSwitches(line);

  // The same reading of the switches as `frames` and the conversion tools; the filter
  // arguments are read (and so removed) but only the open's are used here.
  uint32_t flags = 0, softening = 0;
  int32_t in_num, in_den, out_num, out_den, median, levels, brightness, black, wcode, hcode, x, y, ww, wh, first,
      last, interval, index, size, kept, mode, filter;
  float gamma = 1.0f;
  char palette_file[260];
  GFileCommandLine(line, &flags, &in_num, &in_den, &out_num, &out_den, &median, &softening, &levels, &brightness,
                   &gamma, &black, &wcode, &hcode, &x, &y, &ww, &wh, &first, &last, &interval, &index, &size, &kept,
                   &mode, &filter, palette_file);

  GFile* g = GFileOpen(argv[2], flags, in_num, in_den, out_num, out_den, wcode, hcode, x, y, ww, wh, first,
                       last, interval, index, size, kept, mode, filter, palette_file, nullptr, Message);
  if (!g) return 1;
  // Everything printed comes from the opened record, so this has to stay before GFileClose. No
  // frame is fetched for it.
  std::printf("kind: %d\n", g->kind);
  std::printf("kind_name: %s\n", g->kind_name);
  std::printf("window_width: %d\n", g->window_width);
  std::printf("window_height: %d\n", g->window_height);
  std::printf("source_width: %d\n", g->source_width);
  std::printf("source_height: %d\n", g->source_height);
  std::printf("scaled_width: %d\n", g->scaled_width);
  std::printf("scaled_height: %d\n", g->scaled_height);
  std::printf("frame_count: %d\n", g->frame_count);
  std::printf("output_frame_count: %d\n", g->output_frame_count);
  std::printf("first_frame: %d\n", g->first_frame);
  std::printf("total_frames: %d\n", g->total_frames);
  std::printf("input_rate: %d/%d\n", g->input_rate_num, g->input_rate_den);
  std::printf("output_rate: %d/%d\n", g->output_rate_num, g->output_rate_den);
  std::printf("source_rate: %d/%d\n", g->source_rate_num, g->source_rate_den);
  std::printf("colour_depth: %d\n", g->colour_depth);
  std::printf("source_colour_depth: %d\n", g->source_colour_depth);
  std::printf("window_x: %d\n", g->window_x);
  std::printf("window_y: %d\n", g->window_y);
  std::printf("visible_width: %d\n", g->visible_width);
  std::printf("visible_height: %d\n", g->visible_height);
  std::printf("overhang_right: %d\n", g->overhang_right);
  std::printf("overhang_bottom: %d\n", g->overhang_bottom);
  std::printf("offset_left: %d\n", g->offset_left);
  std::printf("offset_top: %d\n", g->offset_top);
  std::printf("has_sound: %d\n", g->has_sound);
  std::printf("has_alpha: %d\n", g->has_alpha);
  std::printf("flags: 0x%08x\n", g->flags);
  std::printf("frame_time_code: %d\n", g->frame_time_code);
  // The cast matches the argument to %llu whatever integer type the field has on the platform.
  std::printf("file_size: %llu\n", static_cast<unsigned long long>(g->file_size));
  GFileClose(g);
  return 0;
}
