// Tumbler movies through the graphics input and the sound input.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "include/tovutil.h"
#include "include/tovutil_huff.h"
#include "player/settings_block.h"
#include "tests/support/temp_files.h"
#include "tests/tumbler/tumbler_fixture.h"

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

// Writes small Tumbler movies into a temporary directory, opens them again through GFileOpen or
// SFileOpen, and compares what arrives with the pictures, palettes and samples that went in.
// Pictures come back one GFileGet at a time in frame_buffer; sound goes from a WAV file through a
// CSFile into a movie track and returns through SFileGet. A CSFile has to stay open until the
// movie is written. Failed opens report through a callback that appends to a global list, so the
// list is cleared before each open whose messages are checked.
std::vector<std::string> g_messages;
int32_t Collect(const char* text, int32_t) {
  g_messages.push_back(text ? text : "");
  return 0;
}

// The 0 passed as second argument gives four-byte pixels, where the 8-bit test passes 1. The
// starting frame counts from one, so 2 begins at frames[1].
GFile* OpenPicture(const std::string& name, int32_t first = 0) {
  return GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, first, 0, 0, 0, 256, 0, 0, 2, nullptr, nullptr,
                   nullptr);
}

TEST(TumblerInput, GraphicsInputDeliversTheFrames) {
  testsupport::TempDir dir("tinput");
  WriterOptions o;
  o.width = 32;
  o.height = 16;
  o.flags = kFlagYDoubled;
  o.frame_rate = -4000;  // 40 ms in units of 10 us: 25 frames a second
  std::vector<WriterFrame> frames(4);
  for (uint32_t i = 0; i < 4; ++i) {
    frames[i].pixels = i ? ChangeSome(frames[i - 1].pixels, 32, 16, i) : MixedPicture(32, 16, 1);
    // Only frames 0 and 2 bring a palette; frames 1 and 3 must appear in the colours of the frame
    // before them.
    if (i % 2 == 0) frames[i].palette = RandomPalette(i + 1);
  }
  ASSERT_TRUE(Write(dir.File("clip.tbr"), o, frames));

  // The name without its extension finds the movie.
  GFile* g = OpenPicture(dir.File("clip"), 2);  // from the second frame
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, GFILE_KIND_TUMBLER);
  EXPECT_STREQ(g->kind_name, "Tumbler");
  EXPECT_EQ(g->source_width, 32);
  EXPECT_EQ(g->source_height, 32);
  EXPECT_EQ(g->total_frames, 4);
  EXPECT_EQ(g->source_rate_num, 25);
  EXPECT_EQ(g->source_rate_den, 1);
  EXPECT_EQ(g->colour_depth, 8);
  EXPECT_EQ(g->has_sound, 0);
  // The second pass shows that GFileReset returns to the chosen starting frame, not to frame 0,
  // and that the palette goes back with it: pass 0 ends on frame 2's palette, while frame 1 needs
  // frame 0's.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t k = 1; k < 4; ++k) {
      ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
      const auto palette = Stored(frames[k % 2 ? k - 1 : k].palette);
      const uint32_t* px = reinterpret_cast<const uint32_t*>(g->frame_buffer);
      for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
          // The movie stores 16 rows and each covers two output rows, so output rows 6 and 7 both
          // read stored row 3, which starts at pixel 96.
          const uint8_t* c = &palette[3 * frames[k].pixels[(y / 2) * 32 + x]];
          const uint32_t want = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
          // The pitch is in bytes and px steps over four at a time, hence the division. The mask
          // keeps the pixel's top byte out of the comparison.
          ASSERT_EQ(px[size_t(y) * (g->frame_pitch / 4) + x] & 0xFFFFFF, want) << pass << " " << k << " " << x << "," << y;
        }
      EXPECT_EQ(g->frame_data_size % 4, 0u);
    }
    GFileReset(g);
  }
  GFileClose(g);
}

TEST(TumblerInput, SoundInputReadsTheChosenTrack) {
  testsupport::TempDir dir("tinput");
  // 4000 stereo 16-bit samples make 16000 bytes: 8820 for the first frame, 7180 for the second and
  // none for the third.
  const std::vector<uint8_t> input = TestSound(4000, 16, 2, 3);
  WriteWav(dir.File("in.wav"), 22050, 16, 2, input);
  WriterOptions o;
  o.width = o.height = 4;
  o.frame_rate = 100;  // 10 frames a second: 8820 bytes a frame
  std::vector<WriterFrame> frames(3);
  for (WriterFrame& f : frames) f.pixels.assign(16, 1);
  // Only index 2 gets sound below, so a reader that simply took the first track would find
  // nothing.
  std::vector<WriterTrack> tracks(3);
  CSFile* cs = CSFileOpen(dir.File("in.wav").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  tracks[2].descriptor = 22050 | kTrackHasSound | kTrackCompressed | kTrack16Bit | kTrackStereo;
  tracks[2].source = cs;
  tracks[2].bytes_per_frame = 8820;
  std::string error;
  ASSERT_TRUE(WriteTumblerMovie(dir.File("m.tbr"), o, frames, tracks, &error)) << error;
  CSFileClose(cs);

  // Track numbers given to SFileOpen count from one, so 3 names index 2. With 0 no track is named,
  // and the reader has to find the one that holds sound.
  for (const int32_t track : {0, 3}) {
    SFile* s = SFileOpen(dir.File("m.tbr").c_str(), 0, 0, 0, 0, 0, track, 0, 0, 0, nullptr);
    ASSERT_NE(s, nullptr) << track;
    EXPECT_EQ(s->kind, SFILE_KIND_TUMBLER);
    EXPECT_STREQ(s->kind_name, track == 0 ? "Tumbler" : "");
    EXPECT_EQ(s->source_rate, 22050);
    EXPECT_EQ(s->source_bits, 16);
    EXPECT_EQ(s->source_channels, 2);
    // The total is the frame count times bytes_per_frame, 26460, so it exceeds the 16000 bytes
    // that SFileGet delivers.
    EXPECT_EQ(s->total, 3u * 8820);
    std::vector<uint8_t> got(40000);
    const int32_t n = SFileGet(s, got.data(), int32_t(got.size()));
    EXPECT_EQ(n, int32_t(input.size()));
    // A negative result would turn into a huge size in the cast, so it is clamped to 0 first.
    got.resize(size_t(std::max(n, 0)));
    EXPECT_EQ(got, input);
    SFileReset(s);
    std::vector<uint8_t> again(input.size());
    EXPECT_EQ(SFileGet(s, again.data(), int32_t(again.size())), int32_t(input.size()));
    EXPECT_EQ(again, input);
    SFileClose(s);
  }

  g_messages.clear();
  EXPECT_EQ(SFileOpen(dir.File("m.tbr").c_str(), 0, 0, 0, 0, 0, 1, 0, 0, 0, Collect), nullptr);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "No sound found in the specified Tumbler track.");
  frames.resize(1);
  // tracks[2] still points at the closed CSFile, so the silent movie is written with an empty list
  // instead.
  std::vector<WriterTrack> none;
  ASSERT_TRUE(WriteTumblerMovie(dir.File("quiet.tbr"), o, frames, none, &error));
  g_messages.clear();
  EXPECT_EQ(SFileOpen(dir.File("quiet").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Collect), nullptr);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages[0], "No sound found in the Tumbler file.");
}

}  // namespace

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

// A Tumbler movie appended to one of our player copies opens through both inputs.
TEST(TumblerInput, MovieAppendedToAPlayerCopy) {
  testsupport::TempDir dir("tinput");
  const std::vector<uint8_t> input = TestSound(600, 8, 1, 5);
  WriteWav(dir.File("in.wav"), 8000, 8, 1, input);
  CSFile* cs = CSFileOpen(dir.File("in.wav").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  WriterOptions o;
  o.width = o.height = 8;
  std::vector<WriterFrame> frames(3);
  for (WriterFrame& f : frames) f.pixels = MixedPicture(8, 8, 2);
  std::vector<WriterTrack> tracks(1);
  tracks[0] = {8000 | kTrackHasSound | kTrackCompressed, cs, 200, {}, {}};
  std::string error;
  ASSERT_TRUE(WriteTumblerMovie(dir.File("m.tbr"), o, frames, tracks, &error));
  CSFileClose(cs);
  const std::vector<uint8_t> movie = testsupport::ReadAll(dir.File("m.tbr"));

  std::vector<uint8_t> elf{0x7F, 'E', 'L', 'F'};
  elf.resize(300, 0);
  const std::string marker(VELD_SETTINGS_MARKER);
  elf.insert(elf.end(), marker.begin(), marker.end());
  std::string block;
  // The settings text is a colon followed by the offset where the movie begins. At this point elf
  // ends just after the marker, so the length of the block itself has to be added; inserting
  // anything between block and movie would make the offset wrong.
  ASSERT_TRUE(veldplay::MakeSettingsBlock(":" + std::to_string(elf.size() + veldplay::kSettingsBlockChars), &block));
  elf.insert(elf.end(), block.begin(), block.end());
  elf.insert(elf.end(), movie.begin(), movie.end());
  const std::string copy = dir.File("selfplay");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the opens below read it.
  std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(elf.data()), long(elf.size()));

  GFile* g = GFileOpen(copy.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 2, nullptr, nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, GFILE_KIND_TUMBLER);
  EXPECT_EQ(g->total_frames, 3);
  EXPECT_EQ(g->has_sound, 1);
  EXPECT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
  GFileClose(g);
  SFile* s = SFileOpen(copy.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SFILE_KIND_TUMBLER);
  std::vector<uint8_t> got(600);
  EXPECT_EQ(SFileGet(s, got.data(), 600), 600);
  EXPECT_EQ(got, input);
  SFileClose(s);
}

}  // namespace

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

// 8-bit output: the delivered indices through the delivered palette give the movie's colours.
TEST(TumblerInput, EightBitFrames) {
  testsupport::TempDir dir("tinput");
  WriterOptions o;
  o.width = 16;
  o.height = 8;
  std::vector<WriterFrame> frames(2);
  frames[0].pixels = MixedPicture(16, 8, 7);
  frames[1].pixels = ChangeSome(frames[0].pixels, 16, 8, 8);
  frames[0].palette = RandomPalette(4);
  ASSERT_TRUE(Write(dir.File("m.tbr"), o, frames));
  GFile* g = GFileOpen(dir.File("m.tbr").c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 2, nullptr,
                       nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  // Frame 1 has no palette of its own, so frame 0's serves both frames.
  const auto palette = Stored(frames[0].palette);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(GFileGet(g, 0, 0, 0, 100, 1.0f, 0), 1);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 16; ++x) {
        const uint8_t index = g->frame_buffer[size_t(y) * g->frame_pitch + x];
        const uint8_t* want = &palette[3 * frames[k].pixels[y * 16 + x]];
        // Colours are compared instead of indices, so the output is free to number its palette
        // entries differently from the movie.
        ASSERT_EQ(std::memcmp(g->palette[index], want, 3), 0) << k << " " << x << "," << y;
      }
  }
  GFileClose(g);
}

}  // namespace
