/*
 * Turns playback counters into the text shown to the user, with integer arithmetic throughout.
 * Times in milliseconds are scaled up before dividing, so that one decimal survives as a count of
 * tenths, which Tenths then prints. Results are cut off, not rounded, except for the buffer level
 * in the statistics line. Zero divisors are replaced by 1, so very short or empty measurements
 * still give a text.
 */
#include "player/summary_text.h"

#include <cstdarg>
#include <cstdio>

namespace veldplay {
namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  // The first vsnprintf only measures and uses up its argument list, so the second pass needs a
  // copy. A failed or empty measurement gives an empty string.
  va_list b;
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, fmt, a);
  va_end(a);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, b);
  va_end(b);
  return out;
}

// "%i.%01i" of a value given in tenths.
std::string Tenths(int64_t tenths) {
  const int64_t whole = tenths / 10;
  int64_t frac = tenths % 10;
  // The sign is already carried by the whole part: -25 must read "-2.5", not "-2.-5".
  if (frac < 0) frac = -frac;
  return Format("%lli.%01lli", static_cast<long long>(whole), static_cast<long long>(frac));
}

// Tenths of a / b, with b taken as 1 when it is 0.
int64_t Ratio(int64_t a, int64_t b) { return a / (b == 0 ? 1 : b); }

// 10000 / ms is the rate in tenths: 40 ms gives 250, shown as "25.0". A time of 0 ms counts as 1
// and reads "1000.0".
std::string FrameRateOf(int32_t ms) {
  return Tenths(10000 / (ms == 0 ? 1 : static_cast<int64_t>(ms)));
}

int32_t I(int64_t v) { return static_cast<int32_t>(v); }

}  // namespace

const char kStatisticsSample[] =
    "Fre: 2000, FPS: 100.0, Buf: 100%, Vid: 55%, Aud: 55%, Blit: 55%, Read: 55%, Back: 55%, "
    "Rate: 1000000";

// Shows at most the two largest units and drops the rest: 3725000 is 1 hour with 125000 ms left,
// so it reads "1 hour 2 minutes" without the 5 seconds. A zero second unit is still written, as in
// "1 minute 0 seconds".
std::string TimeText(uint32_t t) {
  auto unit = [](uint32_t n, const char* word) {
    return Format("%u %s%s", n, word, n == 1 ? "" : "s");
  };
  if (t <= 999) return unit(t, "millisecond");
  if (t <= 59999) return unit(t / 1000, "second");
  if (t <= 3599999) {
    const uint32_t m = t / 60000;
    return Format("%u minute%s", m, m == 1 ? " " : "s ") + unit((t % 60000) / 1000, "second");
  }
  const uint32_t h = t / 3600000;
  return Format("%u hour%s", h, h == 1 ? " " : "s ") + unit((t % 3600000) / 60000, "minute");
}

std::string BuildSummaryText(const SummaryStats& s, const SummaryDisplay& d) {
  if (s.frames_played <= 0) return std::string();
  // A summary taken within the first millisecond of playback divides by 1 instead of 0.
  const int64_t total = s.playback_ms > 0 ? s.playback_ms : 1;
  const std::string rate_played =
      (s.rate_num == 0 || s.rate_den == 0)
          ? std::string("As fast as possible")
          : Tenths(Ratio(static_cast<int64_t>(s.rate_num) * 10, s.rate_den)) + " frames/sec";
  // The factor 10 goes in before the division: 30000 / 1001 becomes 300000 / 1001 = 299, shown as
  // "29.9".
  const std::string file_rate = Tenths(Ratio(static_cast<int64_t>(s.file_rate_num) * 10, s.file_rate_den));
  const std::string obtained = Tenths(static_cast<int64_t>(s.frames_played) * 10000 / total);
  // 1500 ms out of 10000 gives 150 tenths, shown as "15.0".
  auto percent = [&](int32_t part) { return Tenths(static_cast<int64_t>(part) * 1000 / total); };
  // With a single frame there is no runner-up, so the line is left out. It brings its own newline,
  // which keeps exactly one blank line after this group in either case.
  const std::string second =
      s.frames_played > 1 ? Format("Second slowest frame: %i (%s frames/sec)\n", s.second_slowest_frame,
                                   FrameRateOf(s.second_slowest_ms).c_str())
                          : std::string();
  // The temporary strings behind the c_str() pointers live until the whole call ends. Playback
  // time is passed unadjusted, so 0 reads "0 milliseconds" although the ratios used 1.
  return Format(
      "Video: %i x %i at %s frames/sec\nTotal frames: %i\n\nTotal frames played: %i\nFrame rate "
      "played: %s\nFrame rate obtained: %s frames/sec\nSkipped frames: %i\nSkipped blits: %i\nSound "
      "skips: %i\n\nPercentage spent decompressing video: %s\nPercentage spent decompressing audio: "
      "%s\nPercentage spent blitting: %s\nPercentage spent reading: %s\nPercentage spent reading "
      "while idle: %s\nPercentage spent reading in background: %s\nSpeed of playback device: %i "
      "bytes/sec\n\nTotal playback time: %s\nTotal open time: %s\nSlowest frame: %i (%s "
      "frames/sec)\n%s\nAverage data rate: %i\nAverage frame size: %i\nPeak data rate: %i bytes/sec "
      "(frame: %i)\n\nTotal memory used: %i\nTotal input memory: %i\nHighest input memory used: "
      "%i\n\nBlitting style: %s\nVideo mode: %i x %i at %i bits\n",
      s.width, s.height, file_rate.c_str(), s.frame_count, s.frames_played, rate_played.c_str(),
      obtained.c_str(), s.skipped_frames, s.skipped_blits, s.sound_skips, percent(s.video_ms).c_str(),
      percent(s.audio_ms).c_str(), percent(s.blit_ms).c_str(), percent(s.read_ms).c_str(),
      percent(s.idle_read_ms).c_str(), percent(s.background_read_ms).c_str(), s.device_speed,
      TimeText(static_cast<uint32_t>(s.playback_ms)).c_str(), TimeText(static_cast<uint32_t>(s.open_ms)).c_str(),
      s.slowest_frame, FrameRateOf(s.slowest_ms).c_str(), second.c_str(), s.average_rate,
      s.average_frame_size, s.peak_rate, s.peak_frame, s.total_memory, s.read_buffer_size,
      s.highest_fill, d.style_name.c_str(), d.screen_width, d.screen_height, d.screen_bits);
}

std::string BuildStatisticsLine(const RecentNumbers& r) {
  const int64_t span = r.span_ms > 0 ? r.span_ms : 1;
  const int64_t fps10 = static_cast<int64_t>(r.frames) * 10000 / span;
  // Adding 1 to both sides makes an empty buffer with a target of 0 read as 100%. The level is
  // computed in tenths of a percent and rounded by the + 5: fill 1 of target 2 gives 2000 / 3 =
  // 666, then 671 / 10 = 67.
  const int64_t buffer =
      ((static_cast<int64_t>(r.fill) + 1) * 1000 / (static_cast<int64_t>(r.target_fill) + 1 == 0 ? 1 : static_cast<int64_t>(r.target_fill) + 1) + 5) / 10;
  auto pct = [&](int64_t part) { return I(part * 100 / span); };
  return Format("Fr: %i, FPS: %i.%0i, Buf: %i%%, Vid: %i%%, Aud: %i%%, Blit: %i%%, Read: %i%%, Back: %i%%, Rate: %i",
                r.frame, I(fps10 / 10), I(fps10 % 10), I(buffer), pct(r.video_ms), pct(r.audio_ms),
                pct(r.blit_ms), pct(static_cast<int64_t>(r.read_ms) + r.idle_read_ms),
                pct(r.background_read_ms), r.data_rate);
}

}  // namespace veldplay
