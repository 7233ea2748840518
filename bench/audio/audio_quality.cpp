// Sound quality report of the audio coder: for synthetic speech-like, music-like and tone
// signals (or WAVE files given on the command line), encodes at a series of levels, decodes
// again and prints per level the waveform SNR, the segmental SNR, the loudness change (RMS
// and peak, in dB) and the data rate.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/audio_encoder.h"
#include "output/wave_file.h"
#include "veld/audio/audio_decoder.h"

namespace {

// Puts each sound, synthesised or read from a WAVE file, through a fresh encoder and decoder pair
// at each level and compares the result with the input sample by sample. main parses the options
// first and builds synthetic sounds only when no file was named. RoundTrip then yields the decoded
// samples and the encoded byte count, and Measure turns both into one printed row. The comparison
// applies no time shift, so decoded samples have to line up with the input from the first one on.
const double kPi = 3.14159265358979323846;

struct Sound {
  std::string name;
  uint32_t rate = 44100, channels = 1;
  std::vector<int16_t> samples;  // interleaved
};

// Clamping comes before the narrowing cast: 40000 becomes 32767 instead of wrapping to a negative
// sample.
int16_t ToSample(double x) { return static_cast<int16_t>(std::lround(std::clamp(x, -32768.0, 32767.0))); }

// Voiced speech in outline: a glottal pulse train whose pitch glides between 100 and 160 Hz,
// shaped by three formant resonators that move from vowel to vowel every 180 ms, with a
// syllable envelope at 4 Hz and short pauses.
std::vector<double> SpeechLike(uint32_t rate, double seconds) {
  const size_t n = static_cast<size_t>(rate * seconds);
  std::vector<double> out(n);
  const double vowels[5][3] = {{730, 1090, 2440}, {270, 2290, 3010}, {530, 1840, 2480}, {570, 840, 2410},
                               {300, 870, 2240}};
  // state[k] holds the last two outputs of resonator k. It is kept when the vowel changes, so the
  // filters ring on through the switch instead of restarting.
  double phase = 0, state[3][2] = {};
  // The fixed seed gives the same breath noise on each run, so figures from two runs can be
  // compared.
  std::mt19937 rng(7);
  std::normal_distribution<double> breath(0.0, 0.02);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double f0 = 130 + 30 * std::sin(2 * kPi * 0.7 * t);
    // Adding up f0 / rate keeps the pulse train continuous while the pitch glides. At 130 Hz and
    // 44100 Hz the step is about 0.00295, one pulse in roughly 339 samples. Subtracting 1 at the
    // wrap, not resetting to 0, keeps the fraction and so the average pitch.
    phase += f0 / rate;
    double source = 0;
    if (phase >= 1.0) {
      phase -= 1.0;
      source = 1.0;
    }
    source += breath(rng);
    // The vowel index is the number of whole 180 ms steps modulo 5: t = 1.0 s gives 5, hence vowel
    // 0 again. The cycle repeats every 0.9 s.
    const double* formants = vowels[static_cast<size_t>(t / 0.18) % 5];
    double y = 0;
    for (int k = 0; k < 3; ++k) {
      // Two-pole resonator, bandwidth 90 Hz.
      const double r = std::exp(-kPi * 90.0 / rate), w = 2 * kPi * formants[k] / rate;
      // r is the pole radius, about 0.9936 at 44100 Hz. It has to stay below 1 or the resonator
      // would grow instead of decaying.
      const double v = source + 2 * r * std::cos(w) * state[k][0] - r * r * state[k][1];
      state[k][1] = state[k][0];
      state[k][0] = v;
      y += v / (k + 1);
    }
    // The negative half of the sine is cut to 0, so each 250 ms cycle has 125 ms of sound and 125
    // ms of silence.
    const double syllable = std::max(0.0, std::sin(2 * kPi * 4.0 * t));
    const double pause = std::fmod(t, 1.5) > 1.3 ? 0.0 : 1.0;
    out[i] = y * syllable * pause;
  }
  double peak = 0;
  for (double x : out) peak = std::max(peak, std::fabs(x));
  // Scales the loudest sample to half of full scale. The test avoids dividing by zero when the
  // signal is empty or silent.
  for (double& x : out) x *= (peak > 0 ? 0.5 * 32767 / peak : 0);
  return out;
}

// A major chord with a few harmonics each, under a sine sweep from 200 Hz to 6 kHz; peak 0.5.
std::vector<double> MusicLike(uint32_t rate, double seconds) {
  const size_t n = static_cast<size_t>(rate * seconds);
  std::vector<double> out(n);
  const double notes[3] = {220.0, 277.18, 329.63};
  double sweep = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    double x = 0;
    for (double f : notes)
      for (int h = 1; h <= 4; ++h) x += std::sin(2 * kPi * f * h * t + h) / (h * h);
    // The frequency changes with t, so the phase is summed step by step; sin(2 * pi * f(t) * t)
    // would sweep at the wrong speed. The exponent runs from 0 to 1: 200 Hz at the start, about
    // 1095 Hz halfway, 6000 Hz at the end.
    sweep += 2 * kPi * (200.0 * std::pow(30.0, t / seconds)) / rate;
    out[i] = x + 0.6 * std::sin(sweep);
  }
  double peak = 0;
  for (double x : out) peak = std::max(peak, std::fabs(x));
  for (double& x : out) x *= 0.5 * 32767 / peak;
  return out;
}

std::vector<double> Tone(uint32_t rate, double seconds, double hz) {
  const size_t n = static_cast<size_t>(rate * seconds);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = 0.5 * 32767 * std::sin(2 * kPi * hz * i / rate);
  return out;
}

Sound Synthetic(const std::string& name, const std::vector<double>& mono, uint32_t rate, uint32_t channels) {
  Sound s{name, rate, channels, {}};
  s.samples.resize(mono.size() * channels);
  for (size_t i = 0; i < mono.size(); ++i)
    for (uint32_t c = 0; c < channels; ++c) s.samples[i * channels + c] = ToSample(mono[i] * (c ? 0.8 : 1.0));
  return s;
}

// Encodes block by block and decodes each block at once, keeping as many decoded bytes as the
// block stands for. Returns the encoded byte count.
size_t RoundTrip(const Sound& s, bool dct, uint32_t level, std::vector<int16_t>& decoded) {
  decoded.clear();
  VeldAudioEncoder* e = CreateAudioEncoder(s.rate, s.channels, dct);
  VeldAudioDecoder* d = CreateAudioDecoder(s.rate, s.channels, dct);
  size_t bytes_out = 0;
  if (e && d) {
    const size_t total = s.samples.size() * 2;
    size_t fed = 0;
    // The loop is driven by decoded output, not by input consumed. Once the input is used up, take
    // is 0 and further rounds draw out what the coder still holds.
    while (decoded.size() * 2 < total) {
      // After the first block, new samples go behind the first OverlapBytes of the window, which
      // must be left as they are.
      const uint32_t start = e->FirstBlock ? 0 : e->OverlapBytes;
      const size_t take = std::min<size_t>(e->BlockBytes - start, total - fed);
      std::memcpy(reinterpret_cast<uint8_t*>(e->Window) + start,
                  reinterpret_cast<const uint8_t*>(s.samples.data()) + fed, take);
      fed += take;
      const uint8_t* bytes = nullptr;
      uint32_t stands = 0, deliver = 0;
      const uint32_t size = EncodeAudioBlock(e, level, static_cast<uint32_t>(take), &bytes, &stands);
      bytes_out += size;
      const uint8_t* next = nullptr;
      const int16_t* pcm = DecodeAudioBlock(d, bytes, bytes + size, &deliver, &next);
      // Both counts are in bytes, hence the division by 2 for samples. If a block delivers 4096
      // bytes but stands for 1000, only 500 samples are kept, so padding does not lengthen the
      // output.
      const uint32_t keep = std::min(deliver, stands);
      decoded.insert(decoded.end(), pcm, pcm + keep / 2);
      // Without this exit, a block that stands for nothing would add no samples and the loop would
      // never end.
      if (stands == 0) break;
    }
  }
  FreeAudioEncoder(e);
  FreeAudioDecoder(d);
  return bytes_out;
}

// All changes and ratios are in dB; kbps counts 1000 bits, not 1024.
struct Measures {
  double snr, seg_snr, rms_change, peak_change, kbps;
};

// Takes a ratio of energies. Zero and the NaN from 0 / 0 both fail the comparison and give -200,
// so the logarithm never sees them.
double Db(double ratio) { return ratio > 0 ? 10.0 * std::log10(ratio) : -200.0; }

Measures Measure(const Sound& s, const std::vector<int16_t>& out, size_t bytes) {
  Measures m{};
  const size_t n = std::min(s.samples.size(), out.size());
  double sig = 0, noise = 0, in_peak = 0, out_peak = 0, out_energy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = s.samples[i], b = out[i];
    sig += a * a;
    out_energy += b * b;
    noise += (a - b) * (a - b);
    in_peak = std::max(in_peak, std::fabs(a));
    out_peak = std::max(out_peak, std::fabs(b));
  }
  m.snr = noise > 0 ? Db(sig / noise) : 200.0;
  m.rms_change = Db(out_energy / sig);
  // Peaks are amplitudes, not energies, so the result is doubled: half the peak gives -6.02 dB.
  m.peak_change = 2 * Db(out_peak / in_peak);
  // 20 ms segments; silent ones (below -50 dBFS) are left out, each is limited to -10..50 dB.
  const size_t seg = std::max<size_t>(1, s.rate / 50 * s.channels);
  double sum = 0;
  int count = 0;
  for (size_t at = 0; at + seg <= n; at += seg) {
    double ss = 0, nn = 0;
    for (size_t i = at; i < at + seg; ++i) {
      const double a = s.samples[i], b = out[i];
      ss += a * a;
      nn += (a - b) * (a - b);
    }
    // The limit is a mean square of about 10737, an RMS near 104. A quiet segment would otherwise
    // pull the mean down with a ratio nobody hears.
    if (ss / seg < 32768.0 * 32768.0 * 1e-5) continue;
    sum += std::clamp(nn > 0 ? Db(ss / nn) : 50.0, -10.0, 50.0);
    ++count;
  }
  m.seg_snr = count ? sum / count : 0;
  // Uses the length of the whole input, not of the compared part. For example, 80000 bytes over 4
  // s give 160 kbit/s.
  const double seconds = double(s.samples.size()) / (s.rate * s.channels);
  m.kbps = bytes * 8.0 / seconds / 1000.0;
  return m;
}

int Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: audio_quality [--rate HZ] [--stereo] [--fft] [--levels L,L,...] [FILE.wav ...]\n"
               "Encodes each sound at each level, decodes it and prints waveform SNR, segmental SNR\n"
               "(20 ms segments, -10..50 dB, silent ones left out), RMS and peak change in dB\n"
               "(positive: louder) and the data rate. Without files: synthetic speech-like,\n"
               "music-like (chord with sweep) and 1 kHz / 440 Hz tones, 4 s each.\n"
               "  --rate HZ   rate of the synthetic sounds (default 44100)\n"
               "  --stereo    two channels (the second at 0.8 of the first)\n"
               "  --fft       the FFT variant (default: DCT)\n"
               "  --levels    levels to measure (default 0,5,10,20,35,50,75,99)\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t rate = 44100, channels = 1;
  bool dct = true;
  std::vector<uint32_t> levels = {0, 5, 10, 20, 35, 50, 75, 99};
  std::vector<Sound> sounds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return Usage(0);
    if (a == "--stereo") {
      channels = 2;
    } else if (a == "--fft") {
      dct = false;
    } else if ((a == "--rate" || a == "--levels") && i + 1 < argc) {
      // An option given last, without a value, does not get here; it ends up in the unknown option
      // branch.
      const std::string v = argv[++i];
      if (a == "--rate") {
        char* end = nullptr;
        const unsigned long r = std::strtoul(v.c_str(), &end, 10);
        if (*end || r < 16000 || r > 65535) {
          std::fprintf(stderr, "audio_quality: --rate: %s is not a rate from 16000 to 65535\n", v.c_str());
          return 2;
        }
        rate = static_cast<uint32_t>(r);
      } else {
        levels.clear();
        size_t at = 0;
        // Using <= lets a trailing comma produce an empty item, which is then rejected. For "5,10"
        // the items end at 1 and 4, and at = 5 stops the loop.
        while (at <= v.size()) {
          const size_t comma = std::min(v.find(',', at), v.size());
          const std::string item = v.substr(at, comma - at);
          char* end = nullptr;
          const unsigned long l = std::strtoul(item.c_str(), &end, 10);
          if (item.empty() || *end || l > 99) {
            std::fprintf(stderr, "audio_quality: --levels: '%s' is not a level from 0 to 99\n", item.c_str());
            return 2;
          }
          levels.push_back(static_cast<uint32_t>(l));
          at = comma + 1;
        }
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "audio_quality: unknown option %s\n", a.c_str());
      return Usage(2);
    } else {
      veld::output::WaveSound w;
      std::string err;
      if (!veld::output::ReadWaveFile(a, w, &err)) {
        std::fprintf(stderr, "audio_quality: %s: %s\n", a.c_str(), err.c_str());
        return 1;
      }
      // A file keeps its own rate and channel count; --rate and --stereo affect only synthetic
      // sounds.
      sounds.push_back(Sound{a, w.sample_rate, w.channels, std::move(w.samples)});
    }
  }
  // Built after all options are read, so --rate and --stereo work in any order.
  if (sounds.empty()) {
    const double seconds = 4.0;
    sounds.push_back(Synthetic("speech-like", SpeechLike(rate, seconds), rate, channels));
    sounds.push_back(Synthetic("music-like", MusicLike(rate, seconds), rate, channels));
    sounds.push_back(Synthetic("tone 1 kHz", Tone(rate, seconds, 1000.0), rate, channels));
    sounds.push_back(Synthetic("tone 440 Hz", Tone(rate, seconds, 440.0), rate, channels));
  }
  std::printf("%s variant\n", dct ? "DCT" : "FFT");
  std::printf("%-14s %5s %8s %8s %8s %8s %8s\n", "sound", "level", "SNR", "segSNR", "RMS", "peak", "kbit/s");
  for (const Sound& s : sounds) {
    for (uint32_t level : levels) {
      std::vector<int16_t> out;
      const size_t bytes = RoundTrip(s, dct, level, out);
      const Measures m = Measure(s, out, bytes);
      std::printf("%-14s %5u %8.1f %8.1f %+8.2f %+8.2f %8.1f\n", s.name.c_str(), level, m.snr, m.seg_snr, m.rms_change,
                  m.peak_change, m.kbps);
    }
  }
  return 0;
}
