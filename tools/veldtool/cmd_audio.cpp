// veldtool audio: a movie's sound track to a wave file, and a wave file to a movie that holds
// only that sound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/audio_track_encoder.h"
#include "output/wave_file.h"
#include "tools/veldtool/command.h"
#include "veld/format/frame_payload.h"
#include "veld/format/movie_writer.h"
#include "veld/format/veld_movie.h"
#include "veld/seek/veld_seek.h"

namespace {

const char kUsage[] =
    "usage: veldtool audio FILE [--track ID] -o OUT.wav\n"
    "       veldtool audio --encode IN.wav --level Q [--dct|--fft] -o OUT.vel\n";

int Fail(const std::string& text) {
  std::fprintf(stderr, "veldtool audio: %s\n", text.c_str());
  return 1;
}

// Accepts a whole decimal number up to max and leaves *value alone on failure. The empty string
// needs its own test, because strtoul stops at its terminator and would pass it as 0.
bool ParseNumber(const char* text, uint32_t max, uint32_t* value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (!*text || *end || v > max) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Finds the track, decodes its packets frame by frame into memory, and writes the wave file only
// once every frame has succeeded. With anyTrack the first track is taken and identifier is
// ignored.
int DecodeTrack(const std::string& input, bool anyTrack, uint32_t identifier, const std::string& output) {
  VeldMovie* movie = VeldOpen(input.c_str(), VELD_OPEN_NO_BG_READ);
  if (!movie) return Fail(input + ": " + VeldLastError());
  int32_t index = -1;
  for (uint32_t i = 0; i < movie->TrackCount; ++i) {
    if (anyTrack || movie->TrackIdentifiers[i] == identifier) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) {
    VeldClose(movie);
    return Fail(anyTrack ? "the movie has no sound track" : "no sound track has identifier " + std::to_string(identifier));
  }
  const uint32_t desc = movie->TrackDescs[index];
  // Checked before a reader is opened, so that a track in another coding gets its own message.
  if (!(desc & (veld::kTrackFft | veld::kTrackDct))) {
    VeldClose(movie);
    return Fail("the sound track is not in a coding this tool can decode");
  }
  VeldSoundTrackReader* reader = VeldSoundTrackOpen(movie, static_cast<uint32_t>(index));
  if (!reader) {
    VeldClose(movie);
    return Fail("out of memory");
  }
  // The wave file keeps the decoder's 16-bit samples, also for 8-bit tracks.
  veld::seek::SoundTrackDeliver16(reader);
  output::WaveSound sound;
  sound.sampleRate = reader->SampleRate;
  sound.channels = reader->Channels;
  // The reader's size is in bytes and the block holds 16-bit samples; the extra element covers an
  // odd byte count.
  std::vector<int16_t> block(reader->LargestPacketOutput / 2 + 1);
  int status = 0;
  // Frames are numbered from 1. Each one is visited in turn because its sound packet is fetched
  // from the movie's current frame.
  for (uint32_t frame = 1; frame <= movie->FrameCount; ++frame) {
    VeldSeekFrame(movie, static_cast<int32_t>(frame), VELD_SEEK_FROM_TARGET | VELD_SEEK_NO_SOUND);
    if (movie->ReadFailed) {
      status = Fail("frame " + std::to_string(frame) + " cannot be read");
      break;
    }
    VeldSoundPacket packet{};
    if (!VeldMovieSoundPacket(movie, static_cast<uint32_t>(index), &packet)) {
      status = Fail("frame " + std::to_string(frame) + " is damaged");
      // Leaves the loop instead of returning, so that the reader and then the movie are closed
      // below.
      break;
    }
    const uint32_t bytes = VeldSoundTrackDecode(reader, block.data());
    sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + bytes / 2);
  }
  VeldSoundTrackClose(reader);
  VeldClose(movie);
  if (status) return status;
  std::string error;
  if (!output::WriteWaveFile(output, sound, &error)) return Fail(output + ": " + error);
  // The samples of all channels lie in one vector, so 88200 stored values in stereo are reported
  // as 44100.
  std::printf("%s: %zu samples, %u Hz, %u channel%s\n", output.c_str(), sound.samples.size() / sound.channels,
              sound.sampleRate, sound.channels, sound.channels == 2 ? "s" : "");
  return 0;
}

// Cuts the sound into packets of one second and stores each as the sound of one movie frame.
int EncodeTrack(const std::string& input, uint32_t level, bool dct, const std::string& output) {
  output::WaveSound sound;
  std::string error;
  if (!output::ReadWaveFile(input, sound, &error)) return Fail(input + ": " + error);
  output::EncodedAudioTrack track;
  // The 1, 1 here must agree with the 1/1 frame rate in the movie spec below, or sound and frames
  // would differ in length.
  if (!output::EncodeAudioTrack(sound, level, dct, 1, 1, track)) return Fail("out of memory");
  veld::MovieSpec spec;
  spec.RateNum = 1;
  spec.RateDen = 1;
  spec.Tracks.push_back(veld::WriterTrack{track.largestPacketBytes, track.descriptor, 0});
  veld::MovieWriter writer(spec);
  // No video coder is linked here: frames carry an empty video payload, which the container
  // pads to a whole word.
  const std::vector<uint8_t> video;
  // The packets are moved from, so track.packets must not be used after this loop.
  for (auto& packet : track.packets) writer.AddFrame(video, true, {std::move(packet)});
  if (!writer.WriteFile(output)) return Fail(output + ": cannot write the movie");
  std::printf("%s: %zu frames of one second, %u Hz, %u channel%s, %s variant\n", output.c_str(),
              writer.FrameCount(), sound.sampleRate, sound.channels, sound.channels == 2 ? "s" : "",
              dct ? "DCT" : "FFT");
  return 0;
}

int RunAudio(int argc, char** argv) {
  std::string input, output, encodeInput;
  bool anyTrack = true, dct = true, haveLevel = false;
  uint32_t identifier = 0, level = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value matches no branch below and ends in the usage text.
    const bool hasValue = i + 1 < argc;
    if (a == "-o" && hasValue) {
      output = argv[++i];
    } else if (a == "--track" && hasValue) {
      if (!ParseNumber(argv[++i], 0xFFFFFFFFu, &identifier)) return Fail("bad track identifier");
      anyTrack = false;
    } else if (a == "--encode" && hasValue) {
      encodeInput = argv[++i];
    } else if (a == "--level" && hasValue) {
      if (!ParseNumber(argv[++i], 99, &level)) return Fail("the level is a number from 0 to 99");
      haveLevel = true;
    } else if (a == "--dct") {
      dct = true;
    } else if (a == "--fft") {
      // The last of --dct and --fft wins; without either, DCT is used.
      dct = false;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      std::fputs(kUsage, stderr);
      return 1;
    }
  }
  // Equal means that both or neither of the two inputs were given; exactly one selects the
  // direction.
  if (output.empty() || (encodeInput.empty() == input.empty())) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (!encodeInput.empty()) {
    // level starts at 0, the best quality, so leaving the option out has to be caught separately.
    if (!haveLevel) return Fail("--encode needs --level Q (0 best to 99 smallest)");
    return EncodeTrack(encodeInput, level, dct, output);
  }
  return DecodeTrack(input, anyTrack, identifier, output);
}

}  // namespace

VELDTOOL_COMMAND(audio, "audio FILE [--track ID] -o OUT.wav | --encode IN.wav --level Q [--dct|--fft] -o OUT.vel", RunAudio);
