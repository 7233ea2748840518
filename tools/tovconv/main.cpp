// tovconv: converts between every kind the conversion library reads and writes. Pictures
// come through the graphics input and sound through the sound input; they go out through
// the graphics output (AVI, numbered pictures, Flic), our Veld encoder, the Tumbler movie
// writer or a WAV file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "output/audio_track_encoder.h"
#include "output/ogfile_discard.h"
#include "output/ogfile_names.h"
#include "output/wave_writer.h"
#include "tools/common/tool_common.h"
#include "tools/tovconv/convert.h"
#include "tools/tovconv/options.h"
#include "tools/tovconv/progress.h"
#include "tools/tovconv/to_tumbler.h"
#include "veld/enc/encoder_video.h"
#include "veld/enc/rgb_to_yuv.h"

namespace {

using tovconv::GetFrame;
using tovconv::Message;
using tovconv::OpenPictures;
using tovconv::Options;
using tovconv::Progress;
using tovconv::Say;
using tovconv::SoundSource;
using tovconv::Summary;

// The cast is needed because tolower is undefined for negative char values.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The dot is part of the result, so main compares with ".vel"; a name without an extension gives
// an empty string.
std::string Extension(const std::string& name) {
  const char* dot = HasExtension(name.c_str());
  return dot ? Lower(dot) : std::string();
}

// A library pattern (pic????.png, pic??.bmp*1-30) names no one file.
bool IsPattern(const std::string& name) { return name.find_first_of("?*") != std::string::npos; }

// A numbered pattern without its numbers (pic????.png) would run on until a member is
// missing, and that member fails the open; the run of members that exist is given instead.
std::string CompletePattern(const std::string& name) {
  const size_t q = name.find('?');
  if (q == std::string::npos || name.find('*') != std::string::npos) return name;
  size_t digits = 0;
  while (q + digits < name.size() && name[q + digits] == '?') ++digits;
  // The search below stops at 999999999, the largest number of nine digits.
  if (digits > 9) return name;
  auto member = [&](uint64_t n) {
    std::string d = std::to_string(n);
    // A number too wide for the question marks counts as missing, so a two-digit run ends at 99 at
    // the latest.
    if (d.size() > digits) return std::string();
    d.insert(0, digits - d.size(), '0');
    std::string m = name;
    m.replace(q, digits, d);
    struct stat st;
    return ::stat(m.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? m : std::string();
  };
  // A sequence may start at 0 or 1, and 0 is tried first. If neither exists, the pattern goes back
  // unchanged.
  for (uint64_t first : {0u, 1u}) {
    if (member(first).empty()) continue;
    uint64_t last = first;
    while (last < 999999999 && !member(last + 1).empty()) ++last;
    return name + "*" + std::to_string(first) + "-" + std::to_string(last);
  }
  return name;
}

// `bits` of 0 leaves the sample size to the user's option. The 64-bit raw offset is passed as two
// halves, low half first.
SFile* OpenSound(const Options& o, const std::string& name, int32_t bits) {
  const tovconv::SoundArgs& s = o.sound_args;
  return SFileOpen(name.c_str(), s.rate, bits ? bits : s.bits, s.channels, s.start, s.end, s.track, s.raw_format,
                   uint32_t(s.raw_offset), uint32_t(s.raw_offset >> 32), Message);
}

// ---- Graphics output: AVI, pictures, Flic ----------------------------------------------

int ToGraphicsOutput(const Options& o, bool eight, Progress& progress) {
  GFile* g = OpenPictures(o, eight);
  if (!g) return 1;
  // From here on every return closes the input.
  std::unique_ptr<GFile, void (*)(GFile*)> g_closer(g, GFileClose);
  const int32_t count = g->output_frame_count;
  const bool avi = veld::output::OutputKindForName(o.output.c_str(), eight) == OGFILE_KIND_AVI;
  // The file the overwrite question is about: the first picture of a sequence.
  std::string checked = o.output;
  const int32_t kind = veld::output::OutputKindForName(o.output.c_str(), eight);
  // A Flic name without an extension is checked with .flc added, so the question names that file.
  if (kind == OGFILE_KIND_FLIC && !HasExtension(o.output.c_str())) checked += ".flc";
  if (kind != OGFILE_KIND_FLIC && !avi) checked = veld::output::MakeImageNames(o.output.c_str(), count).Name(0);
  // Asked here because the output is later created with OGFILE_NO_QUESTION.
  if (!OutputAllowed(o, checked)) return 1;

  SFile* s = nullptr;
  const std::string sound_name = SoundSource(o, g->has_sound != 0);
  if (!sound_name.empty()) {
    if (!avi) {
      if (!o.sound.empty()) Say("warning: " + o.output + " takes no sound; " + o.sound + " is left out");
    } else {
      s = OpenSound(o, sound_name, 0);
      if (!s) {
        // A sound file the user named must open, or the conversion fails; if the input's own sound
        // does not, there is only a warning. `s` stays null whenever there is no sound to write.
        if (!o.sound.empty()) return 1;
        Say("warning: the sound of " + o.input + " cannot be read; the AVI file has none");
      }
    }
  }
  std::unique_ptr<SFile, void (*)(SFile*)> s_closer(s, SFileClose);

  uint32_t flags = OGFILE_NO_QUESTION;
  if (o.codec == "raw") flags |= OGFILE_CODEC_DIB;
  if (o.codec == "mjpeg") flags |= OGFILE_CODEC_MJPEG;
  if (o.quality >= 1) flags |= OGFILE_QUALITY(o.quality);
  // Rows of the frames GFileGet delivers, in pixels (its frame buffer exists after the first).
  const int32_t row = g->window_pitch;
  OGFile* out = OGFileCreate(nullptr, o.output.c_str(), count, g->output_rate_num, g->output_rate_den,
                             g->window_width, g->window_height, row, Message, flags, eight ? 1 : 0);
  if (!out) return 1;
  std::vector<uint8_t> pcm;
  // Declared outside the loop because k < count afterwards is how a cancel or an error is
  // recognised.
  int32_t k = 0;
  for (; k < count; ++k) {
    if (progress.Cancelled()) break;
    if (!GetFrame(g, o)) {
      if (!progress.Cancelled()) Say("frame " + std::to_string(k + 1) + " of " + o.input + " cannot be read");
      break;
    }
    OGFilePut(out, g->frame_buffer, eight ? &g->palette[0][0] : nullptr);
    if (out->error) {
      Say("frame " + std::to_string(k + 1) + " cannot be written to " + o.output);
      break;
    }
    if (s) {
      // The output says how many bytes of sound belong to this frame in the source's format; the
      // amount is asked for anew each time.
      const uint32_t n = OGFilePutSoundAmount(out, s->output_rate, s->output_bits, s->output_channels);
      pcm.assign(n, s->output_bits == 8 ? 0x80 : 0);  // silence where the source ends early
      // The result needs no check: the buffer already holds silence, so what the source does not
      // fill stays silent.
      if (n) SFileGet(s, pcm.data(), int32_t(n));
      OGFilePutSound(out, pcm.data(), int32_t(n));
      if (out->error) {
        Say("the sound cannot be written to " + o.output);
        break;
      }
    }
    progress.Update(uint64_t(k + 1), uint64_t(count));
  }
  // Reached by a break for whatever reason. The unfinished output is discarded, not closed, so
  // that no partial file passes for a result.
  if (k < count) {
    veld::output::OGFileDiscard(out);
    if (progress.Cancelled()) Say("cancelled; nothing is left of " + o.output);
    return 1;
  }
  // Copied first, because `out` must not be used once it is closed.
  const std::string shown = out->display_name;
  const int32_t w = out->width, h = out->height;
  // A size of 0 is how the close reports failure.
  const uint64_t bytes = OGFileClose(out);
  if (bytes == 0) {
    Say(o.output + ": cannot be completed");
    return 1;
  }
  char what[300];
  // The output's own display name is added in brackets only where it differs from the name given.
  std::snprintf(what, sizeof what, "%d frames %dx%d%s, %llu bytes%s%s%s", count, w, h, s ? " with sound" : "",
                (unsigned long long)bytes, shown == o.output ? "" : " (", shown == o.output ? "" : shown.c_str(),
                shown == o.output ? "" : ")");
  Summary(o, what, uint64_t(count), progress.Seconds());
  return 0;
}

// ---- Veld movies -------------------------------------------------------------------------

int ToVeld(const Options& o, Progress& progress) {
  GFile* g = OpenPictures(o, false);
  if (!g) return 1;
  std::unique_ptr<GFile, void (*)(GFile*)> g_closer(g, GFileClose);
  // Settled before the sound and frames are coded, so a refusal costs no long work.
  if (!OutputAllowed(o, o.output)) return 1;
  const uint32_t num = uint32_t(g->output_rate_num), den = uint32_t(g->output_rate_den);
  const int32_t w = g->window_width, h = g->window_height;
  veld::MovieSpec spec;
  spec.Width = uint32_t(w);
  spec.Height = uint32_t(h);
  spec.RateNum = num;
  spec.RateDen = den;
  veld::enc::EncMovie movie(spec);
  if (!movie.ok()) {
    Say("cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " Veld movie");
    return 1;
  }
  // The sound is coded first: each frame carries its share.
  veld::output::EncodedAudioTrack track;
  bool with_sound = false;
  const std::string sound_name = SoundSource(o, g->has_sound != 0);
  if (!sound_name.empty()) {
    // 16 bits are forced because the loop below joins bytes in pairs into 16-bit samples.
    SFile* s = OpenSound(o, sound_name, 16);
    if (!s) {
      if (!o.sound.empty()) return 1;
      Say("warning: the sound of " + o.input + " cannot be read; the movie has none");
    } else {
      veld::output::WaveSound sound;
      sound.sample_rate = uint32_t(s->output_rate);
      sound.channels = uint32_t(s->output_channels);
      std::vector<uint8_t> chunk(65536);
      while (!progress.Cancelled()) {
        const int32_t n = SFileGet(s, chunk.data(), int32_t(chunk.size()));
        if (n <= 0) break;
        // The low byte comes first: 0x34, 0x12 make 0x1234. The bound i + 1 < n keeps the loop
        // from reading past the bytes delivered.
        for (int32_t i = 0; i + 1 < n; i += 2) sound.samples.push_back(int16_t(chunk[size_t(i)] | (chunk[size_t(i) + 1] << 8)));
        progress.Update(sound.samples.size() * 2 / 1024, 0, "Sound kB");
      }
      SFileClose(s);
      // Only mono and stereo can be coded. A negative audio level means none was given, and 20 is
      // used.
      if (sound.channels < 1 || sound.channels > 2 ||
          !veld::output::EncodeAudioTrack(sound, o.audio_level >= 0 ? uint32_t(o.audio_level) : 20u, true, num, den, track)) {
        Say("the sound of " + sound_name + " cannot be coded (rate " + std::to_string(sound.sample_rate) + ", " +
            std::to_string(sound.channels) + " channels; --mono and --sound-rate change them)");
        return 1;
      }
      // The track is added before the first frame is coded, and from then on each frame must bring
      // one packet for it.
      movie.Writer().Spec().Tracks.push_back(veld::WriterTrack{track.largest_packet_bytes, track.descriptor, 0});
      with_sound = true;
    }
  }
  veld::enc::EncVideoSettings vs;
  // 0 is a valid quality, so only a negative value selects the default of 75.
  vs.quality = o.quality >= 0 ? o.quality : 75;
  vs.bitrate = o.bitrate;
  vs.keyint = o.keyint;
  vs.fps = double(num) / double(den);
  veld::enc::EncVideoEncoder enc(movie, w, h, vs);
  const size_t area = size_t(w) * size_t(h);
  // Half sizes are rounded up so that an odd edge keeps its chroma: a width of 5 gives 3.
  const size_t cw = size_t(w + 1) / 2, ch = size_t(h + 1) / 2;
  std::vector<uint8_t> rgba(area * 4), y(area), cb(cw * ch), cr(cw * ch);
  const int32_t count = g->output_frame_count;
  for (int32_t k = 0; k < count; ++k) {
    // Frames are kept in `movie` until WriteFile, so a cancel here has no output file to remove.
    if (progress.Cancelled()) {
      Say("cancelled; " + o.output + " is not written");
      return 1;
    }
    if (!GetFrame(g, o)) {
      if (!progress.Cancelled()) Say("frame " + std::to_string(k + 1) + " of " + o.input + " cannot be read");
      return 1;
    }
    for (int32_t r = 0; r < h; ++r) {
      // Input rows are frame_pitch bytes apart, which can be more than w * 4, while `rgba` is
      // packed without gaps.
      const uint8_t* in = g->frame_buffer + size_t(r) * size_t(g->frame_pitch);
      uint8_t* px = &rgba[size_t(r) * size_t(w) * 4];
      for (int32_t x = 0; x < w; ++x, in += 4, px += 4) {
        // Bytes 0 and 2 trade places, as the frame buffer has blue first and the converter takes
        // red first. Alpha is set to opaque.
        px[0] = in[2];
        px[1] = in[1];
        px[2] = in[0];
        px[3] = 255;
      }
    }
    veld::enc::EncRgbToYuv420(rgba.data(), w, h, size_t(w) * 4, y.data(), size_t(w), cb.data(), cr.data(), cw);
    std::vector<std::vector<uint8_t>> packets;
    // When the sound is shorter than the pictures, later frames get an empty packet, which keeps
    // the number of packets equal to the number of tracks.
    if (with_sound) packets.push_back(size_t(k) < track.packets.size() ? track.packets[size_t(k)] : std::vector<uint8_t>{});
    // The picture only points into the plane buffers, which the next frame overwrites.
    veld::enc::EncPicture p{y.data(), cb.data(), cr.data(), w, int32_t(cw), nullptr, 0};
    if (!enc.Encode(p, std::move(packets), nullptr)) {
      Say("frame " + std::to_string(k + 1) + " cannot be coded");
      return 1;
    }
    progress.Update(uint64_t(k + 1), uint64_t(count));
  }
  const std::string part = veld::output::PartName(o.output);
  // The movie is written under a part name and then renamed, so an existing output stays whole
  // until the new one is complete. The removal below covers a failed write; after a failed Publish
  // the part is already gone.
  if (!movie.WriteFile(part) || !tovconv::Publish(part, o.output)) {
    std::remove(part.c_str());
    Say(o.output + ": cannot be written");
    return 1;
  }
  char what[200];
  std::snprintf(what, sizeof what, "%d frames %dx%d at %u/%u%s, %llu bytes", count, w, h, num, den,
                with_sound ? " with sound" : "", (unsigned long long)tovconv::FileBytes(o.output));
  Summary(o, what, uint64_t(count), progress.Seconds());
  return 0;
}

// ---- WAV files -----------------------------------------------------------------------------

int ToWave(const Options& o, Progress& progress) {
  // A separate sound file takes precedence over the input.
  const std::string name = o.sound.empty() ? o.input : o.sound;
  SFile* s = OpenSound(o, name, 0);
  if (!s) return 1;
  std::unique_ptr<SFile, void (*)(SFile*)> s_closer(s, SFileClose);
  // The sound is opened first, so the user is not asked about replacing a file when there is
  // nothing to convert.
  if (!OutputAllowed(o, o.output)) return 1;
  veld::output::WaveWriter w;
  if (!w.Create(o.output, uint32_t(s->output_rate), uint16_t(s->output_bits), uint16_t(s->output_channels))) {
    w.Discard();
    Say(o.output + ": cannot be created");
    return 1;
  }
  std::vector<uint8_t> chunk(65536);
  const uint64_t total_kb = s->total / 1024;
  while (true) {
    // Checked before each chunk, so a cancel waits for at most one read and write. Discard then
    // removes what was written.
    if (progress.Cancelled()) {
      w.Discard();
      Say("cancelled; nothing is left of " + o.output);
      return 1;
    }
    const int32_t n = SFileGet(s, chunk.data(), int32_t(chunk.size()));
    if (n <= 0) break;
    if (!w.Put(chunk.data(), size_t(n))) {
      w.Discard();
      Say(o.output + ": cannot be written");
      return 1;
    }
    progress.Update(w.Bytes() / 1024, 0, "Sound kB");
  }
  (void)total_kb;
  const uint64_t bytes = w.Bytes();
  // The file counts as written only once Finish succeeds, so the summary has to wait for it.
  if (!w.Finish()) {
    Say(o.output + ": cannot be written");
    return 1;
  }
  if (!o.quiet) {
    char b[300];
    std::snprintf(b, sizeof b, "%s: %d Hz, %d-bit, %d channel%s, %llu bytes of sound", o.output.c_str(),
                  s->output_rate, s->output_bits, s->output_channels, s->output_channels == 1 ? "" : "s",
                  (unsigned long long)bytes);
    Say(b);
  }
  return 0;
}

}  // namespace

// Exit codes are 0 for success, 1 for a failed or cancelled conversion and 2 for a wrong command
// line.
int main(int argc, char** argv) {
  Options o;
  const int parsed = tovconv::ParseOptions(argc, argv, &o);
  // 1 means that the options were dealt with completely and nothing is left to convert.
  if (parsed == 1) return 0;
  if (parsed != 0) return 2;

  // Kept for the progress title, since the next step may add numbers to the name.
  const std::string given = o.input;
  // A last frame set by the user already bounds the sequence, so the pattern is left alone.
  if (!o.picture.last_frame) o.input = CompletePattern(o.input);
  const std::string ext = Extension(o.output);
  enum class Target { kGraphics, kVeld, kTumbler, kWave } target = Target::kGraphics;
  bool eight = o.eight_bit;
  if (ext == ".vel") {
    target = Target::kVeld;
  } else if (ext == ".wav") {
    target = Target::kWave;
  } else if (ext == ".tbr") {
    target = Target::kTumbler;
    eight = true;
  } else {
    // Outputs that take only 8-bit frames (Flic, PCX, GIF) get them by default.
    if (veld::output::OutputKindForName(o.output.c_str(), false) < 0) eight = true;
    // A negative kind means the name fits no output. This second test uses the final depth, so a
    // name refused at both depths ends here.
    if (veld::output::OutputKindForName(o.output.c_str(), eight) < 0) {
      std::fprintf(stderr, "tovconv: %s: unknown output kind '%s' (give .vel, .tbr, .avi, .bmp, .jpg, .png, .tga, "
                   ".tif, .pcx, .gif, .flc or .wav)\n", o.output.c_str(), ext.c_str());
      return 2;
    }
  }
  if (eight && target == Target::kVeld) {
    std::fprintf(stderr, "tovconv: --8bit: Veld movies are made from 32-bit frames\n");
    return 2;
  }
  // The limit is tested for Veld targets only; other kinds ignore it here.
  if (target == Target::kVeld && o.audio_level > 99) {
    std::fprintf(stderr, "tovconv: --audio-level: Veld sound levels are 0 to 99, not %d\n", o.audio_level);
    return 2;
  }
  for (const std::string& in : {o.input, o.sound}) {
    // An empty name means no separate sound was given, and a pattern cannot be looked up as a
    // single file.
    if (in.empty() || IsPattern(in)) continue;
    const std::string problem = tools::CheckInputFile(in);
    if (!problem.empty()) {
      std::fprintf(stderr, "tovconv: %s\n", problem.c_str());
      return 1;
    }
  }
  // An explicit window is shown even with quiet. The text line needs a terminal on stderr, so
  // redirected output stays free of it.
  const bool shown = o.window || (!o.quiet && isatty(2));
  Progress progress(shown, o.window, "tovconv", given + " to " + o.output);
  // Set before the conversion starts, so that messages and cancelling work from the first open.
  tovconv::SetProgress(&progress);
  int rc = 1;
  if (target == Target::kVeld) rc = ToVeld(o, progress);
  else if (target == Target::kWave) rc = ToWave(o, progress);
  else if (target == Target::kTumbler) rc = tovconv::ToTumbler(o, progress);
  else rc = ToGraphicsOutput(o, eight, progress);
  // `progress` is a local object; the shared pointer must be cleared before it is destroyed.
  tovconv::SetProgress(nullptr);
  return rc;
}
