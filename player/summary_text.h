// Texts the player shows about playback: the end-of-play summary, the one-line run-time
// statistics and the wording of a duration.
#pragma once
#include <cstdint>
#include <string>

namespace veldplay {

// The playback totals the summary is made from, in the order the movie library reports
// them.
struct SummaryStats {
  int32_t width, height;
  int32_t playback_ms;
  int32_t file_rate_num, file_rate_den;
  int32_t rate_num, rate_den;
  int32_t open_ms;
  int32_t frame_count;
  int32_t frames_played;
  int32_t skipped_frames, skipped_blits, sound_skips;
  int32_t blit_ms, read_ms, video_ms, audio_ms, idle_read_ms, background_read_ms;
  int32_t device_speed;
  int32_t slowest_ms, second_slowest_ms, slowest_frame, second_slowest_frame;
  int32_t average_rate, average_frame_size;
  int32_t total_memory, read_buffer_size, highest_fill;
  int32_t peak_rate, peak_frame;
};

// The surface facts the summary ends with.
struct SummaryDisplay {
  std::string style_name;
  int32_t screen_width, screen_height, screen_bits;
};

// The summary box text; empty when no frame was played.
std::string BuildSummaryText(const SummaryStats& s, const SummaryDisplay& d);

// A duration in words: "83000" reads "1 minute 23 seconds".
std::string TimeText(uint32_t ms);

// Recent-window numbers behind the statistics line.
struct RecentNumbers {
  int32_t frame, rate_num, rate_den, frames, span_ms;
  int32_t video_ms, audio_ms, read_ms, idle_read_ms, background_read_ms, blit_ms;
  int32_t target_fill, fill, data_rate;
};

std::string BuildStatisticsLine(const RecentNumbers& r);

// The sample the statistics line is measured with when the window is laid out.
extern const char kStatisticsSample[];

}  // namespace veldplay
