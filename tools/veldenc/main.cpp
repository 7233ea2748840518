// veldenc: makes Veld movies from YUV4MPEG2 streams or numbered PNG pictures plus WAV
// sound tracks.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "output/audio_track_encoder.h"
#include "output/wave_file.h"
#include "tools/common/tool_common.h"
#include "input/pictures/picture_input.h"
#include "tools/veldenc/progress.h"
#include "veld/enc/encoder_video.h"

namespace {

// The stream decides the exit code: stderr means a usage error and returns 2, stdout means help
// was asked for and returns 0. The text is a printf format, hence the doubled percent sign in the
// file name pattern.
int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: veldenc [options] INPUT -o OUT.vel\n"
               "  INPUT            a .y4m file (4:2:0; - reads one from standard input), or PNG pictures:\n"
               "                   frame0001.png or frame%%04d.png (the sequence ends at the first gap)\n"
               "  -o FILE          output movie (the player looks for the extension .vel)\n"
               "  -y, --force      replace an existing output file without asking\n"
               "  --rate N/D       frame rate (default: from the input, else 30/1)\n"
               "  --quality Q      0 (smallest) to 100 (best), default 75\n"
               "  --bitrate K      aim at K kbit/s (the quantiser follows a one-second buffer)\n"
               "  --keyint N       a key frame at least every N frames (default 60)\n"
               "  --no-scene-cuts  key frames only every --keyint frames\n"
               "  --frames N       encode at most N frames\n"
               "  --gray           a grayscale movie (luma only)\n"
               "  --alpha          a movie with an alpha plane (from RGBA PNG pictures; else opaque)\n"
               "  --alpha-from SRC a movie whose alpha plane is the luma of SRC (a .y4m or PNG pictures\n"
               "                   of the same size, white opaque), picture by picture\n"
               "  --threads N      worker threads (default: one per processor; the movie is the same)\n"
               "  --display N      the movie's default display option, 1 to 6: 1 height doubled,\n"
               "                   2 height interlaced, 3 width doubled, 4 both doubled,\n"
               "                   5 both interlaced, 6 height interlaced at 1x (default: none)\n"
               "  --audio FILE.wav[:ID]  a sound track (repeatable; ID is a number, default its position)\n"
               "  --audio-level L  sound quality level 0 (best) to 99, default 20\n"
               "  --audio-fft      code sound with the FFT variant (default: DCT)\n"
               "  -q               no progress and no summary\n"
               "  -h, --help       this text;  --version  the toolkit's version\n"
               "Sound longer than the pictures is cut to their length plus the %u ms lead (said on stderr).\n",
               veld::output::kSoundLeadMs);
  return out == stderr ? 2 : 0;
}

// Reports a bad option value and returns exit code 2, so that a caller can write return
// BadValue(...).
int BadValue(const std::string& text) {
  std::fprintf(stderr, "veldenc: %s\n", text.c_str());
  return 2;
}

// A number option's value, strictly: whole digits within the range, else an error naming it.
bool NumberValue(const char* option, const char* v, uint64_t min, uint64_t max, uint64_t* out, int* rc) {
  // The value is null when the option was the last argument. On false the message is already
  // printed and *rc holds the exit code, so the caller just returns it.
  if (!v) {
    *rc = BadValue(std::string(option) + ": needs a value");
    return false;
  }
  if (!tools::ParseUnsigned(v, min, max, out)) {
    *rc = BadValue(tools::BadNumber(option, v, min, max));
    return false;
  }
  return true;
}

// One --audio option. The path and id come from the command line; the rest is filled in before the
// first picture is coded. enc.packets is indexed by frame number.
struct Track {
  std::string path;
  uint32_t id = 0;
  double seconds = 0;  // length of the sound in the file
  veld::output::EncodedAudioTrack enc;
};

}  // namespace

int main(int argc, char** argv) {
  std::string input, out_path;
  // A numerator of 0 means that --rate was not given; the rate is then settled once the input is
  // open.
  uint32_t rate_num = 0, rate_den = 0;
  veld::enc::EncVideoSettings vs;
  // -1 means no limit.
  long max_frames = -1;
  uint32_t audio_level = 20;
  bool fft = false, quiet = false, gray = false, alpha = false;
  std::string alpha_from;
  uint32_t display = 0;
  std::vector<Track> tracks;
  bool force = false;
  int rc = 0;
  uint64_t n = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves i onto it, or returns null at the end. It may be called
    // only once per option, and it accepts a value that starts with a dash.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "-h" || a == "--help") {
      return Usage(stdout);
    } else if (a == "--version") {
      return tools::PrintVersion("veldenc");
    } else if (a == "-y" || a == "--force") {
      force = true;
    } else if (a == "-o") {
      const char* v = value();
      if (!v || !*v) return BadValue("-o: needs the output file name");
      out_path = v;
    } else if (a == "--rate") {
      const char* v = value();
      if (!v || !tools::ParseRate(v, &rate_num, &rate_den))
        return BadValue(std::string("--rate: '") + (v ? v : "") + "' is not a rate N/D of whole numbers from 1");
    } else if (a == "--quality") {
      if (!NumberValue("--quality", value(), 0, 100, &n, &rc)) return rc;
      vs.quality = static_cast<int>(n);
    } else if (a == "--bitrate") {
      if (!NumberValue("--bitrate", value(), 1, 4000000, &n, &rc)) return rc;
      // The largest value allowed, 4000000, becomes 4000000000, which still fits 32 bits unsigned.
      vs.bitrate = static_cast<uint32_t>(n) * 1000u;
    } else if (a == "--keyint") {
      if (!NumberValue("--keyint", value(), 1, 0x7FFFFFFF, &n, &rc)) return rc;
      vs.keyint = static_cast<int>(n);
    } else if (a == "--no-scene-cuts") {
      vs.scene_cuts = false;
    } else if (a == "--frames") {
      if (!NumberValue("--frames", value(), 0, 0x7FFFFFFF, &n, &rc)) return rc;
      max_frames = static_cast<long>(n);
    } else if (a == "--audio") {
      const char* v = value();
      if (!v || !*v) return BadValue("--audio: needs a sound file");
      Track t;
      t.path = v;
      // The default ID is the zero-based position: the first track gets 0, the second 1.
      t.id = static_cast<uint32_t>(tracks.size());
      size_t colon = t.path.rfind(':');
      // What follows the last colon is an ID only if it is not empty and all digits. "music.wav:3"
      // becomes music.wav with ID 3, while "a:b.wav" stays a plain path.
      if (colon != std::string::npos && colon + 1 < t.path.size() &&
          t.path.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        if (!NumberValue("--audio track ID", t.path.c_str() + colon + 1, 0, 0xFFFFFFFFu, &n, &rc)) return rc;
        t.id = static_cast<uint32_t>(n);
        // Cut only after the number is read, because the text passed to NumberValue points into
        // this same string.
        t.path.resize(colon);
      }
      tracks.push_back(t);
    } else if (a == "--audio-level") {
      if (!NumberValue("--audio-level", value(), 0, 99, &n, &rc)) return rc;
      audio_level = static_cast<uint32_t>(n);
    } else if (a == "--gray") {
      gray = true;
    } else if (a == "--alpha") {
      alpha = true;
    } else if (a == "--alpha-from") {
      const char* v = value();
      if (!v || !*v) return Usage();
      alpha_from = v;
      // A mask makes sense only in a movie with an alpha plane, so this option turns on --alpha
      // too.
      alpha = true;
    } else if (a == "--threads") {
      if (!NumberValue("--threads", value(), 1, 64, &n, &rc)) return rc;
      vs.threads = static_cast<int>(n);
    } else if (a == "--display") {
      if (!NumberValue("--display", value(), 1, 6, &n, &rc)) return rc;
      display = static_cast<uint32_t>(n);
    } else if (a == "--audio-fft") {
      fft = true;
    } else if (a == "-q") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short for this branch and is taken as the input, meaning standard input.
      std::fprintf(stderr, "veldenc: unknown option %s\n", a.c_str());
      return Usage();
    } else {
      if (!input.empty()) {
        std::fprintf(stderr, "veldenc: two inputs (%s and %s); give one\n", input.c_str(), a.c_str());
        return Usage();
      }
      input = a;
    }
  }
  if (input.empty() || out_path.empty()) return Usage();

  // Every file is checked before the long work starts: inputs can be read, and the output
  // neither is one of them nor replaces a file unasked.
  std::vector<std::string> inputs;
  // Standard input has no file to check, so "-" is left out of the list.
  if (input != "-") inputs.push_back(input);
  if (!alpha_from.empty() && alpha_from != "-") inputs.push_back(alpha_from);
  for (const Track& t : tracks) inputs.push_back(t.path);
  for (const std::string& path : inputs) {
    // A printf pattern names no one file; its pictures are checked as they are read.
    if (path.find('%') != std::string::npos) continue;
    const std::string problem = tools::CheckInputFile(path);
    if (!problem.empty()) {
      std::fprintf(stderr, "veldenc: %s\n", problem.c_str());
      return 1;
    }
  }
  {
    const std::string problem = tools::CheckOutputFile(out_path, inputs, force);
    if (!problem.empty()) {
      std::fprintf(stderr, "veldenc: %s\n", problem.c_str());
      return 1;
    }
  }

  std::string err;
  auto in = OpenPictureInput(input, &err);
  if (!in) {
    std::fprintf(stderr, "veldenc: %s\n", err.c_str());
    return 1;
  }
  std::unique_ptr<PictureInput> mask;
  if (!alpha_from.empty()) {
    mask = OpenMaskInput(alpha_from, &err);
    if (!mask) {
      std::fprintf(stderr, "veldenc: %s\n", err.c_str());
      return 1;
    }
    // The mask's luma later replaces the alpha plane and is read with the picture's width, so the
    // two sizes must be equal.
    if (mask->width != in->width || mask->height != in->height) {
      std::fprintf(stderr, "veldenc: %s is %dx%d, the pictures %dx%d\n", alpha_from.c_str(), mask->width,
                   mask->height, in->width, in->height);
      return 1;
    }
  }
  // Numerator and denominator are taken together from one source: --rate, then the input, then
  // 30/1.
  if (!rate_num) {
    rate_num = in->rate_num ? in->rate_num : 30;
    rate_den = in->rate_num ? in->rate_den : 1;
  }

  veld::MovieSpec spec;
  spec.Width = in->width;
  spec.Height = in->height;
  spec.RateNum = rate_num;
  spec.RateDen = rate_den;
  if (gray) spec.VideoFlags |= VELD_HEADER_GRAYSCALE;
  if (alpha) spec.VideoFlags |= VELD_HEADER_ALPHA;
  // The display option sits in the top four bits of the flags: 3 becomes 0x30000000 before the
  // mask. The default 0 adds nothing.
  spec.VideoFlags |= (display << 28) & VELD_HEADER_DISPLAY;
  veld::enc::EncMovie movie(spec);
  if (!movie.ok()) {
    std::fprintf(stderr, "veldenc: cannot make a %dx%d movie\n", in->width, in->height);
    return 1;
  }
  // Sound is coded completely before any picture, because the writer's track entry needs the size
  // of the largest packet and the descriptor.
  for (Track& t : tracks) {
    veld::output::WaveSound sound;
    if (!veld::output::ReadWaveFile(t.path, sound, &err)) {
      std::fprintf(stderr, "veldenc: %s: %s\n", t.path.c_str(), err.c_str());
      return 1;
    }
    // samples counts the values of all channels, so 88200 values in stereo at 44100 Hz are 44100
    // per channel, or 1 second. A zero channel count or rate gives 0 instead of a division by
    // zero.
    t.seconds = sound.channels && sound.sample_rate
                    ? static_cast<double>(sound.samples.size() / sound.channels) / sound.sample_rate
                    : 0.0;
    if (sound.truncated)
      std::fprintf(stderr, "veldenc: warning: %s ends inside its sound data; using the %.3f s that are there\n",
                   t.path.c_str(), t.seconds);
    // The frame rate goes in because the sound is cut into one packet per video frame. The third
    // argument is true for DCT, the default, and false with --audio-fft.
    if (!veld::output::EncodeAudioTrack(sound, audio_level, !fft, rate_num, rate_den, t.enc, veld::output::kSoundLeadMs)) {
      std::fprintf(stderr, "veldenc: %s: the sound cannot be coded (rate %u, %u channels)\n", t.path.c_str(),
                   sound.sample_rate, sound.channels);
      return 1;
    }
    // Entries are added in the order of tracks, the same order in which the packets are listed for
    // every frame below.
    movie.Writer().Spec().Tracks.push_back(veld::WriterTrack{t.enc.largest_packet_bytes, t.enc.descriptor, t.id});
  }

  // The cast comes before the division, so 30000/1001 gives about 29.97 and not 29.
  vs.fps = static_cast<double>(rate_num) / rate_den;
  veld::enc::EncVideoEncoder enc(movie, in->width, in->height, vs);
  // Progress is drawn only when stderr is a terminal and -q is not given; a redirected log gets no
  // redraw codes.
  const bool tty = !quiet && isatty(2);
  // Frames are counted only when progress needs them. A total of 0 stands for an unknown length,
  // so the limit below is applied only to a real count: 500 counted with --frames 100 shows 100.
  uint64_t total = tty ? in->CountFrames() : 0;
  if (total && max_frames >= 0) total = std::min<uint64_t>(total, static_cast<uint64_t>(max_frames));
  // Negative means nothing has been drawn yet, so the first frame shows a line at once.
  double shown_at = -1;
  InputPicture pic, mask_pic;
  veld::enc::EncFrameStats st;
  uint64_t sse[3] = {}, samples[3] = {};
  uint32_t frames = 0, keys = 0;
  auto start = std::chrono::steady_clock::now();
  // The limit is tested before Next, so no picture beyond it is read.
  while ((max_frames < 0 || frames < max_frames) && in->Next(pic)) {
    std::vector<std::vector<uint8_t>> packets;
    // Every track contributes one entry per frame, an empty one once its sound has run out, so
    // that an entry's position always tells its track.
    for (Track& t : tracks)
      packets.push_back(frames < t.enc.packets.size() ? t.enc.packets[frames] : std::vector<uint8_t>{});
    if (mask) {
      // The mask advances in step with the pictures. Ending early is an error; mask pictures left
      // over at the end are not read.
      if (!mask->Next(mask_pic)) {
        std::fprintf(stderr, "%sveldenc: %s: %s\n", tty ? "\n" : "", alpha_from.c_str(),
                     mask->error.empty() ? "fewer pictures than the input" : mask->error.c_str());
        return 1;
      }
      // Replaces any alpha the picture brought with it. The plane is moved, not copied, and
      // mask_pic is filled again by the next call.
      pic.a = std::move(mask_pic.y);
    }
    // p only points into pic, so pic must stay unchanged until Encode returns. Chroma rows are
    // half the width rounded up: 5 luma pixels go with 3 chroma ones. A null alpha pointer means
    // the picture has none.
    veld::enc::EncPicture p{pic.y.data(),
                 pic.cb.data(),
                 pic.cr.data(),
                 pic.width,
                 (pic.width + 1) / 2,
                 pic.a.empty() ? nullptr : pic.a.data(),
                 pic.width};
    // The packets are moved away here, which is why the list is built anew for each frame. The
    // message counts from 1, as frames is raised only after success.
    if (!enc.Encode(p, std::move(packets), &st)) {
      std::fprintf(stderr, "\nveldenc: frame %u cannot be coded\n", frames + 1);
      return 1;
    }
    ++frames;
    keys += st.key;
    // Squared errors and sample counts are summed per plane over the whole movie, so the final
    // PSNR comes from the pooled error and is not a mean of frame values.
    for (int k = 0; k < 3; ++k) {
      sse[k] += st.sse[k];
      samples[k] += st.samples[k];
    }
    if (tty) {
      // Redrawn in place, at most ten times a second and once at the last frame.
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (shown_at < 0 || s - shown_at >= 0.1 || frames == total) {
        shown_at = s;
        std::fprintf(stderr, "\r%s\x1b[K", ProgressLine(frames, total, s).c_str());
      }
    }
  }
  // Next returns false both at the end and on a read error; the error text tells them apart. It is
  // tested before the empty case so that a broken first picture gets its own message.
  if (!in->error.empty()) {
    std::fprintf(stderr, "%sveldenc: %s\n", tty ? "\n" : "", in->error.c_str());
    return 1;
  }
  // Besides reporting an empty input, this keeps the divisions by frames and by duration below
  // from meeting a zero.
  if (frames == 0) {
    std::fprintf(stderr, "veldenc: no pictures in %s\n", input.c_str());
    return 1;
  }
  // Covers the picture loop alone: sound coding ran before the clock started, and the file is
  // written afterwards.
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last line shows the frames actually coded (the count from the input's size is only
  // an estimate when its frame lines carry parameters).
  if (tty && frames != total)
    std::fprintf(stderr, "\r%s\x1b[K", ProgressLine(frames, total ? frames : 0, secs).c_str());

  // Notes come on lines of their own, after the progress line.
  bool line_open = tty;
  // The progress line ends without a newline. The first note closes it and clears line_open, so
  // later notes and the summary do not add an empty line.
  auto note = [&](const std::string& text) {
    std::fprintf(stderr, "%sveldenc: %s\n", line_open ? "\n" : "", text.c_str());
    line_open = false;
  };
  if (!in->warning.empty()) note("warning: " + in->warning);
  for (const Track& t : tracks) {
    bool cut = false;
    // Sound counts as cut only if some packet beyond the last coded frame holds data; trailing
    // empty packets lose nothing and bring no note.
    for (size_t k = frames; k < t.enc.packets.size() && !cut; ++k) cut = !t.enc.packets[k].empty();
    if (cut) {
      char text[256];
      // The kept length is the movie's duration plus the lead, but no more than the sound itself.
      // 50 frames at 25/1 give 2 seconds plus the lead.
      std::snprintf(text, sizeof text, "the sound lasts %.3f s; the movie keeps %.3f s of it (its %u frames and the %u ms lead)",
                    t.seconds,
                    std::min(t.seconds, static_cast<double>(frames) * rate_den / rate_num + veld::output::kSoundLeadMs / 1000.0),
                    frames, veld::output::kSoundLeadMs);
      note(t.path + ": " + text);
    }
  }

  // Written beside the target and renamed, so that a failure leaves nothing half-written.
  const std::string tmp = out_path + ".part" + std::to_string(getpid());
  // The process id in the name keeps two runs with the same output from writing to one temporary
  // file. On failure the partial file is removed.
  if (!movie.WriteFile(tmp)) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "veldenc: cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::error_code ec;
  // The form with an error code reports failure through ec instead of throwing, so the temporary
  // file can still be removed.
  std::filesystem::rename(tmp, out_path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "veldenc: cannot write %s: %s\n", out_path.c_str(), ec.message().c_str());
    return 1;
  }
  const uint64_t size = std::filesystem::file_size(out_path, ec);
  const double duration = static_cast<double>(frames) * rate_den / rate_num;
  // 10 log10(255² n / e), with e the summed squared error over n samples: a mean error of 1 gives
  // about 48.13 dB. A perfect match would divide by zero and is shown as 99.
  auto psnr = [](uint64_t e, uint64_t n) {
    return e ? 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / static_cast<double>(e)) : 99.0;
  };
  char psnr_text[96];
  if (gray)
    std::snprintf(psnr_text, sizeof(psnr_text), "PSNR Y %.2f dB", psnr(sse[0], samples[0]));
  else
    std::snprintf(psnr_text, sizeof(psnr_text), "PSNR Y %.2f Cb %.2f Cr %.2f dB", psnr(sse[0], samples[0]),
                  psnr(sse[1], samples[1]), psnr(sse[2], samples[2]));
  // bytes * 8 / seconds / 1000 gives the bit rate: 1000000 bytes over 10 seconds are 800 kbit/s.
  // The floor of 1e-9 keeps the speed finite when the clock shows no time passed.
  if (!quiet)
    std::fprintf(stderr,
                 "%s%s: %u frames (%u key) %dx%d at %u/%u, %llu bytes, %.1f kbit/s, %.3f bits/pixel, %s, "
                 "%.1f fps encoding\n",
                 line_open ? "\n" : "", out_path.c_str(), frames, keys, in->width, in->height, rate_num, rate_den,
                 static_cast<unsigned long long>(size), size * 8.0 / duration / 1000.0,
                 size * 8.0 / (static_cast<double>(frames) * in->width * in->height), psnr_text,
                 frames / std::max(secs, 1e-9));
  return 0;
}
