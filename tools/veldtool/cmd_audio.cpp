// veldtool audio: a movie's sound track to a wave file, and a wave file to a movie that holds
// only that sound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/audio_track_encoder.h"
#include "output/wave_file.h"
#include "tools/common/tool_common.h"
#include "tools/veldtool/command.h"
#include "tools/veldtool/movie_source.h"
#include "veld/format/frame_payload.h"
#include "veld/format/movie_writer.h"
#include "veld/format/veld_movie.h"
#include "veld/seek/veld_seek.h"

namespace {

const char kUsage[] =
    "usage: veldtool audio FILE [--track ID] -o OUT.wav [-y]\n"
    "       veldtool audio --encode IN.wav --level Q [--dct|--fft] -o OUT.vel [-y]\n"
    "  -y, --force  replace an existing output file without asking\n";

// Returns 1, the exit status, so a caller can report and leave in one statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool audio: %s\n", text.c_str());
  return 1;
}

// Leaves *value untouched on failure. The max bound has to fit 32 bits, which makes the narrowing
// cast lossless.
bool ParseNumber(const char* text, uint32_t max, uint32_t* value) {
  uint64_t v = 0;
  if (!tools::ParseUnsigned(text, 0, max, &v)) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Collects the samples of the whole track in memory and writes the wave file only after the frame
// loop, so a frame that cannot be read or is damaged ends the command before the output is
// written.
int DecodeTrack(const std::string& input, bool any_track, uint32_t identifier, const std::string& output) {
  veldtool::ToolMovie opened;
  if (!opened.Open(input, VELD_OPEN_NO_BG_READ)) return Fail(opened.error());
  VeldMovie* movie = opened.movie();
  int32_t index = -1;
  // The first match wins; with any_track set that is index 0 whenever the movie has a track. An
  // index left at -1 means nothing matched.
  for (uint32_t i = 0; i < movie->TrackCount; ++i) {
    if (any_track || movie->TrackIdentifiers[i] == identifier) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) {
    return Fail(any_track ? "the movie has no sound track" : "no sound track has identifier " + std::to_string(identifier));
  }
  const uint32_t desc = movie->TrackDescs[index];
  if (!(desc & (veld::kTrackFft | veld::kTrackDct))) {
    return Fail("the sound track is not in a coding this tool can decode");
  }
  VeldSoundTrackReader* reader = VeldSoundTrackOpen(movie, static_cast<uint32_t>(index));
  if (!reader) {
    return Fail("out of memory");
  }
  // The wave file keeps the decoder's 16-bit samples, also for 8-bit tracks.
  veld::seek::SoundTrackDeliver16(reader);
  veld::output::WaveSound sound;
  sound.sample_rate = reader->SampleRate;
  sound.channels = reader->Channels;
  // LargestPacketOutput counts bytes and the block holds 16-bit samples, hence the halving. The
  // extra element covers an odd byte count and keeps the block from being empty.
  std::vector<int16_t> block(reader->LargestPacketOutput / 2 + 1);
  int status = 0;
  // A file cut short gives the sound of the frames it holds.
  for (uint32_t frame = 1; frame <= movie->FramesPresent; ++frame) {
    VeldSeekFrame(movie, static_cast<int32_t>(frame), VELD_SEEK_FROM_TARGET | VELD_SEEK_NO_SOUND);
    if (movie->ReadFailed) {
      // Errors inside the loop set status and break instead of returning, so that the reader is
      // still closed below.
      status = Fail("frame " + std::to_string(frame) + " cannot be read");
      break;
    }
    VeldSoundPacket packet{};
    // The lookup serves as a check of the frame: the decoder is handed the reader and the block,
    // not this packet.
    if (!VeldMovieSoundPacket(movie, static_cast<uint32_t>(index), &packet)) {
      status = Fail("frame " + std::to_string(frame) + " is damaged");
      break;
    }
    const uint32_t bytes = VeldSoundTrackDecode(reader, block.data());
    // Only the part the decoder filled is appended. For example, 4000 bytes are 2000 samples, or
    // 1000 per channel in stereo.
    sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + bytes / 2);
  }
  VeldSoundTrackClose(reader);
  const std::string missing = veldtool::MissingFramesText(movie);
  // The message was already printed in the loop, so only the exit status is passed on.
  if (status) return status;
  std::string error;
  if (!veld::output::WriteWaveFile(output, sound, &error)) return Fail(output + ": " + error);
  std::printf("%s: %zu samples, %u Hz, %u channel%s\n", output.c_str(), sound.samples.size() / sound.channels,
              sound.sample_rate, sound.channels, sound.channels == 2 ? "s" : "");
  // A movie with missing frames still gets its wave file, but the command reports the gap and
  // exits with 1.
  if (!missing.empty())
    return Fail(input + ": " + missing + "; the sound stopped early, after " +
                std::to_string(sound.samples.size() / sound.channels) + " samples");
  return 0;
}

// Codes the whole wave file first and then stores one packet in each movie frame. The order
// matters because the writer's track entry needs the largest packet size and the descriptor, which
// come from the finished encoding.
int EncodeTrack(const std::string& input, uint32_t level, bool dct, const std::string& output) {
  veld::output::WaveSound sound;
  std::string error;
  if (!veld::output::ReadWaveFile(input, sound, &error)) return Fail(input + ": " + error);
  // Truncated input is only warned about; the samples that were read are coded as usual.
  if (sound.truncated)
    std::fprintf(stderr, "veldtool audio: warning: %s ends inside its sound data; coding the %zu samples there\n",
                 input.c_str(), sound.samples.size() / sound.channels);
  veld::output::EncodedAudioTrack track;
  if (!veld::output::EncodeAudioTrack(sound, level, dct, 1, 1, track)) return Fail("out of memory");
  veld::MovieSpec spec;
  // One frame a second, matching the 1, 1 given to the encoder above and the "frames of one
  // second" in the closing message. Change all of them together.
  spec.RateNum = 1;
  spec.RateDen = 1;
  spec.Tracks.push_back(veld::WriterTrack{track.largest_packet_bytes, track.descriptor, 0});
  veld::MovieWriter writer(spec);
  // No video coder is linked here: frames carry an empty video payload, which the container
  // pads to a whole word.
  const std::vector<uint8_t> video;
  // Each frame lists a single packet because the movie has one track. The packets are moved out,
  // so track.packets must not be read after this loop.
  for (auto& packet : track.packets) writer.AddFrame(video, true, {std::move(packet)});
  if (!writer.WriteFile(output)) return Fail(output + ": cannot write the movie");
  std::printf("%s: %zu frames of one second, %u Hz, %u channel%s, %s variant\n", output.c_str(),
              writer.FrameCount(), sound.sample_rate, sound.channels, sound.channels == 2 ? "s" : "",
              dct ? "DCT" : "FFT");
  return 0;
}

// Parses all options before judging their combination, then checks the files, and only then starts
// DecodeTrack or EncodeTrack. Wrong usage and failed work both exit with 1.
int RunAudio(int argc, char** argv) {
  std::string input, output, encode_input;
  // dct holds the choice in effect, with DCT as the default, while saw_dct and saw_fft record what
  // was actually given, so that a conflict can be told from the default.
  bool any_track = true, dct = true, have_level = false, force = false, saw_dct = false, saw_fft = false;
  uint32_t identifier = 0, level = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value, such as a final "-o", matches no branch and ends in the
    // usage text.
    const bool has_value = i + 1 < argc;
    if (a == "-o" && has_value) {
      output = argv[++i];
    } else if (a == "--track" && has_value) {
      if (!ParseNumber(argv[++i], 0xFFFFFFFFu, &identifier))
        return Fail(tools::BadNumber("--track", argv[i], 0, 0xFFFFFFFFu));
      any_track = false;
    } else if (a == "--encode" && has_value) {
      encode_input = argv[++i];
    } else if (a == "--level" && has_value) {
      // The increment has already happened when the message is built, so argv[i] there is the
      // rejected value, not the option name.
      if (!ParseNumber(argv[++i], 99, &level)) return Fail(tools::BadNumber("--level", argv[i], 0, 99));
      have_level = true;
    } else if (a == "--dct") {
      dct = saw_dct = true;
    } else if (a == "--fft") {
      dct = false;
      saw_fft = true;
    } else if (a == "-y" || a == "--force") {
      force = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      // Only the first bare name is taken as input; a second one falls through to the usage error.
      input = a;
    } else {
      std::fputs(kUsage, stderr);
      return 1;
    }
  }
  // Equal emptiness means that both or neither of the two inputs were given; exactly one is
  // needed, as it selects the direction.
  if (output.empty() || (encode_input.empty() == input.empty())) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (saw_dct && saw_fft) return Fail("--dct and --fft exclude each other; give one");
  if (!encode_input.empty()) {
    // The level has to be tracked by its own flag, since its initial value 0 is also a valid
    // level.
    if (!have_level) return Fail("--encode needs --level Q (0 best to 99 smallest)");
    std::string problem = tools::CheckInputFile(encode_input);
    // Runs only if the input check found nothing, so the first problem is the one reported.
    if (problem.empty()) problem = tools::CheckOutputFile(output, {encode_input}, force);
    if (!problem.empty()) return Fail(problem);
    return EncodeTrack(encode_input, level, dct, output);
  }
  std::string problem = tools::CheckInputFile(input);
  if (problem.empty()) problem = tools::CheckOutputFile(output, {input}, force);
  if (!problem.empty()) return Fail(problem);
  return DecodeTrack(input, any_track, identifier, output);
}

}  // namespace

VELDTOOL_COMMAND(audio, "audio FILE [--track ID] -o OUT.wav | --encode IN.wav --level Q [--dct|--fft] -o OUT.vel", RunAudio);
