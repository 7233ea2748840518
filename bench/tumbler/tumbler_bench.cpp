// Decoding a 320 x 240 Tumbler movie of 60 frames, in frames per second: a gradient with a
// moving block (skip, solid and mono runs) and a band of noise (full blocks) in every
// frame; and the Huffman-delta sound of one second of 16-bit stereo sound.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "include/tovutil_huff.h"
#include "tests/support/wave_files.h"
#include "tumbler/tumble_format.h"
#include "tumbler/tumble_movie.h"
#include "tumbler/tumble_writer.h"

namespace {

using namespace veld::tumbler;

// Times picture and sound decoding on two movies that are written on first use. Movie holds the
// pictures and SoundMovie a single tiny frame with one compressed track; each returns a stored
// path after its first call. The benchmarks open a movie and prepare the buffers before the loop,
// so only decoding is timed. The main function deletes both files at the end.
constexpr uint32_t kWidth = 320, kHeight = 240, kFrames = 60;

std::string BenchFile(const char* what) {
  return std::string(P_tmpdir) + "/tumbler_bench_" + what + std::to_string(::getpid());
}

const std::string& Movie() {
  static const std::string path = [] {
    const std::string p = BenchFile("video.tbr");
    WriterOptions o;
    o.width = kWidth;
    o.height = kHeight;
    std::vector<WriterFrame> frames(kFrames);
    std::mt19937 rng(3);
    for (uint32_t f = 0; f < kFrames; ++f) {
      std::vector<uint8_t>& pic = frames[f].pixels;
      pic.resize(size_t(kWidth) * kHeight);
      for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) pic[size_t(y) * kWidth + x] = uint8_t((x + y) / 16);
      // The remainders keep the 64 x 64 block inside the picture. In frame 59 it starts at (236,
      // 118) and ends before (300, 182), above the noise rows that start at 200.
      const uint32_t bx = (f * 4) % (kWidth - 64), by = (f * 2) % (kHeight - 64);
      // The block alternates between the values 200 and 201 like a chessboard, giving areas of
      // exactly two colours.
      for (uint32_t y = by; y < by + 64; ++y)
        for (uint32_t x = bx; x < bx + 64; ++x) pic[size_t(y) * kWidth + x] = uint8_t(200 + ((x ^ y) & 1));
      for (uint32_t y = 200; y < 216; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) pic[size_t(y) * kWidth + x] = uint8_t(rng());
    }
    frames[0].palette.assign(768, 0);
    // Three equal bytes per entry make a grey ramp: bytes 600 to 602 all hold 200, the colour of
    // entry 200.
    for (int i = 0; i < 768; ++i) frames[0].palette[i] = uint8_t(i / 3);
    std::vector<WriterTrack> none;
    std::string error;
    WriteTumblerMovie(p, o, frames, none, &error);
    return p;
  }();
  return path;
}

void BM_DecodeFrames(benchmark::State& state) {
  TumbleMovie* m = TumbleOpen(Movie().c_str(), 0, 0);
  std::vector<uint8_t> picture(size_t(kWidth) * kHeight);
  TumbleSetDestination(m, 0, 0, kWidth, kHeight, picture.data(), 0);
  for (auto _ : state) {
    TumbleDecodeFrame(m);
    // Decoding and advancing are separate calls; the advance makes the next pass decode another
    // frame.
    TumbleAdvanceFrame(m);
    benchmark::DoNotOptimize(picture.data());
  }
  // One item is one frame, so the reported items per second are frames per second.
  state.SetItemsProcessed(state.iterations());
  TumbleClose(m);
}
BENCHMARK(BM_DecodeFrames);

const std::string& SoundMovie() {
  static const std::string path = [] {
    const std::string wav = BenchFile("in.wav"), p = BenchFile("sound.tbr");
    const uint32_t rate = 44100, samples = rate;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < samples; ++i)
      for (int c = 0; c < 2; ++c) {
        // The sample goes through int16_t first, because converting a negative double straight to
        // an unsigned type is undefined. The bytes follow low first.
        const uint16_t v = uint16_t(int16_t(8000 * std::sin(i * (c ? 0.013 : 0.021))));
        data.push_back(uint8_t(v));
        data.push_back(uint8_t(v >> 8));
      }
    testsupport::WriteWav(wav, rate, 16, 2, data);
    CSFile* cs = CSFileOpen(wav.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    WriterOptions o;
    // A single 4 x 4 picture of 16 pixels keeps the video part minimal.
    o.width = o.height = 4;
    std::vector<WriterFrame> frames(1);
    frames[0].pixels.assign(16, 0);
    std::vector<WriterTrack> tracks(1);
    // The first field carries the sample rate and the track flags in one word. The size is 44100 *
    // 4 = 176400 bytes, one second of 16-bit stereo. The opened sound file is closed only after
    // the movie has been written.
    tracks[0] = {rate | kTrackHasSound | kTrackCompressed | kTrack16Bit | kTrackStereo, cs, rate * 4, {}, {}};
    std::string error;
    WriteTumblerMovie(p, o, frames, tracks, &error);
    CSFileClose(cs);
    ::unlink(wav.c_str());
    return p;
  }();
  return path;
}

void BM_HuffmanDeltaSecond(benchmark::State& state) {
  TumbleMovie* m = TumbleOpen(SoundMovie().c_str(), 0, 0);
  // Selects the first track: its bit sits at kTrackMaskShift.
  const uint32_t mask = 1u << kTrackMaskShift;
  std::vector<uint8_t> sound(TumbleTrackSoundSize(mask, m));
  // There is no advance between passes, so the same second of sound is decoded each time.
  for (auto _ : state) benchmark::DoNotOptimize(TumbleGetTrackSound(mask, m, sound.data(), sound.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sound.size()));
  TumbleClose(m);
}
BENCHMARK(BM_HuffmanDeltaSecond);

}  // namespace

// Written out instead of using the library's ready-made main, so that the movies can be removed
// after all benchmarks have run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ::unlink(Movie().c_str());
  ::unlink(SoundMovie().c_str());
  return 0;
}
