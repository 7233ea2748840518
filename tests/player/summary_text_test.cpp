/*
 * Checks the player's text builders against exact strings: durations in words, the summary of a
 * run and the one-line statistics. The summary test takes its numbers from TwoFrames and changes a
 * fresh copy for each special case, so a difference in the text comes from the altered fields
 * alone. Most searches include the line breaks, and some span two lines, which also pins the order
 * of those lines.
 */
#include "player/summary_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace veldplay {
namespace {

// Durations are cut, not rounded: 1500 ms reads as 1 second and 59999 ms as 59. From an hour up
// the seconds are left out, while the minutes stay even when they are zero.
TEST(TimeText, Ranges) {
  struct Case {
    uint32_t ms;
    const char* text;
  } cases[] = {{0, "0 milliseconds"},          {1, "1 millisecond"},
               {999, "999 milliseconds"},      {1000, "1 second"},
               {1500, "1 second"},             {59999, "59 seconds"},
               {61000, "1 minute 1 second"},   {83000, "1 minute 23 seconds"},
               {125000, "2 minutes 5 seconds"}, {3600000, "1 hour 0 minutes"},
               {7260000, "2 hours 1 minute"}};
  for (const Case& c : cases) EXPECT_EQ(TimeText(c.ms), c.text) << c.ms;
}

SummaryStats TwoFrames() {
  SummaryStats s{};
  s.width = 320;
  s.height = 240;
  s.playback_ms = 2000;
  // 10000000 / 333667 is 29.97, which the summary shows as 29.9: cut to one decimal, where
  // rounding would give 30.0.
  s.file_rate_num = 10000000;
  s.file_rate_den = 333667;
  s.rate_num = 30;
  s.rate_den = 1;
  s.open_ms = 12;
  s.frame_count = 60;
  s.frames_played = 2;
  s.video_ms = 500;
  s.audio_ms = 123;
  s.slowest_ms = 40;
  s.slowest_frame = 2;
  // A time of zero is counted as one millisecond, hence the 1000.0 frames/sec expected below.
  s.second_slowest_ms = 0;
  s.second_slowest_frame = 1;
  return s;
}

TEST(Summary, TextFieldsAndSecondSlowestLine) {
  const SummaryDisplay d{"SDL texture section", 1920, 1080, 32};
  const std::string t = BuildSummaryText(TwoFrames(), d);
  EXPECT_EQ(t.rfind("Video: 320 x 240 at 29.9 frames/sec\nTotal frames: 60\n\n", 0), 0u) << t;
  EXPECT_NE(t.find("Frame rate played: 30.0 frames/sec\n"), std::string::npos);
  EXPECT_NE(t.find("Frame rate obtained: 1.0 frames/sec\n"), std::string::npos);
  EXPECT_NE(t.find("Percentage spent decompressing video: 25.0\n"), std::string::npos);
  EXPECT_NE(t.find("Percentage spent decompressing audio: 6.1\n"), std::string::npos);
  EXPECT_NE(t.find("Total playback time: 2 seconds\nTotal open time: 12 milliseconds\n"), std::string::npos);
  EXPECT_NE(t.find("Slowest frame: 2 (25.0 frames/sec)\nSecond slowest frame: 1 (1000.0 frames/sec)\n\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("Blitting style: SDL texture section\nVideo mode: 1920 x 1080 at 32 bits\n"), std::string::npos);

  // With a single frame played there is no second slowest, and a zero rate numerator means no
  // fixed rate.
  SummaryStats one = TwoFrames();
  one.frames_played = 1;
  one.rate_num = 0;
  const std::string u = BuildSummaryText(one, d);
  EXPECT_EQ(u.find("Second slowest"), std::string::npos);
  EXPECT_NE(u.find("Frame rate played: As fast as possible\n"), std::string::npos);
  EXPECT_NE(u.find("(25.0 frames/sec)\n\nAverage data rate"), std::string::npos);

  SummaryStats none = TwoFrames();
  none.frames_played = 0;
  EXPECT_EQ(BuildSummaryText(none, d), "");
  SummaryStats instant = TwoFrames();
  instant.playback_ms = 0;  // divides by one millisecond
  EXPECT_NE(BuildSummaryText(instant, d).find("Frame rate obtained: 2000.0"), std::string::npos);
}

TEST(StatisticsLine, Format) {
  RecentNumbers r{};
  r.frame = 17;
  r.frames = 30;
  r.span_ms = 1000;
  r.video_ms = 250;
  r.audio_ms = 50;
  r.read_ms = 10;
  r.idle_read_ms = 20;
  r.background_read_ms = 5;
  r.blit_ms = 100;
  r.target_fill = 999;
  r.fill = 499;
  r.data_rate = 123456;
  // The times are shares of the 1000 ms span. Read is 3% because the 20 ms of idle reads join the
  // 10 ms of read_ms; the 5 ms in the background are 0.5% and show as 0%.
  EXPECT_EQ(BuildStatisticsLine(r),
            "Fr: 17, FPS: 30.0, Buf: 50%, Vid: 25%, Aud: 5%, Blit: 10%, Read: 3%, Back: 0%, Rate: 123456");
  EXPECT_GE(std::strlen(kStatisticsSample), 100u);
}

}  // namespace
}  // namespace veldplay
