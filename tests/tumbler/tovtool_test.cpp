// tovtool tumbler writes the decode records: per step the palette and the picture, and
// each sound track's decoded bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "include/tovutil_huff.h"
#include "tests/support/temp_files.h"
#include "tests/tumbler/tumbler_fixture.h"

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

// Runs the tovtool program on freshly written movies and checks its exit status, the record files
// it leaves and the text it prints to standard error. Each run goes through the shell, which is
// what makes the redirections and the environment setting in the command strings work. One test
// compares the .frames and .snd records byte for byte with the writer's input; the other changes a
// profile file between runs and looks for the decoder's debug text.
int RunTool(const std::string& args) { return std::system((std::string(TOVTOOL_PATH) + " tumbler " + args).c_str()); }

TEST(TovtoolTumbler, RecordsFramesPalettesAndSound) {
  testsupport::TempDir dir("ttool");
  WriterOptions o;
  o.width = 16;
  o.height = 8;
  // With this flag 8 stored rows give 16 output rows, so the picture in a record is 16 by 16.
  o.flags = kFlagYInterlaced;
  std::vector<WriterFrame> frames(3);
  for (uint32_t i = 0; i < 3; ++i) {
    frames[i].pixels = MixedPicture(16, 8, i + 2);
    frames[i].palette = RandomPalette(i);
  }
  const std::vector<uint8_t> sound = TestSound(300, 8, 2, 1);
  WriteWav(dir.File("in.wav"), 11025, 8, 2, sound);
  CSFile* cs = CSFileOpen(dir.File("in.wav").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  std::vector<WriterTrack> tracks(2);
  tracks[1].descriptor = 11025 | kTrackHasSound | kTrackCompressed | kTrackStereo;
  tracks[1].source = cs;
  // The 600 bytes of sound split into 400 for frame 0, 200 for frame 1 and none for frame 2.
  tracks[1].bytes_per_frame = 400;
  std::string error;
  ASSERT_TRUE(WriteTumblerMovie(dir.File("m.tbr"), o, frames, tracks, &error)) << error;
  CSFileClose(cs);

  // Four steps: the fourth wraps to frame 0.
  ASSERT_EQ(RunTool(dir.File("m.tbr") + " --out " + dir.File("rec") + " --steps 4 >/dev/null"), 0);
  const std::vector<uint8_t> rec = testsupport::ReadAll(dir.File("rec.frames"));
  // One step is a 768-byte palette followed by 256 pixels, 1024 bytes in all, so step k starts at
  // k * 1024.
  const size_t step = 768 + 16 * 16;
  ASSERT_EQ(rec.size(), 4 * step);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t f = k % 3;
    const auto palette = Stored(frames[f].palette);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), rec.begin() + long(k * step))) << k;
    // Only even output rows are compared, each with stored row y / 2. Row 6, for example, lies at
    // byte 864 of its step and must equal stored row 3.
    for (uint32_t y = 0; y < 16; y += 2)
      EXPECT_TRUE(std::equal(frames[f].pixels.begin() + y / 2 * 16, frames[f].pixels.begin() + (y / 2 + 1) * 16,
                             rec.begin() + long(k * step + 768 + y * 16)))
          << k << " " << y;
  }
  // Track 1's sound, then again from the start after the wrap; track 0 has no descriptor.
  std::vector<uint8_t> want = sound;
  // The fourth step plays frame 0 again, which adds its 400 bytes to the 600 already recorded.
  want.insert(want.end(), sound.begin(), sound.begin() + 400);
  EXPECT_EQ(testsupport::ReadAll(dir.File("rec_t1.snd")), want);
  EXPECT_FALSE(std::filesystem::exists(dir.File("rec_t0.snd")));

  // Without --steps: the frame count.
  ASSERT_EQ(RunTool(dir.File("m.tbr") + " --out " + dir.File("all") + " >/dev/null"), 0);
  EXPECT_EQ(testsupport::ReadAll(dir.File("all.frames")).size(), 3 * step);
  EXPECT_NE(RunTool(dir.File("missing.tbr") + " --out " + dir.File("x") + " 2>/dev/null"), 0);
  // A step count of 0 has to be refused with a failing status, just as a missing movie is.
  EXPECT_NE(RunTool(dir.File("m.tbr") + " --steps 0 --out " + dir.File("x") + " 2>/dev/null"), 0);
}

}  // namespace

namespace {

// With "Debug" set to 1 in the profile's "Tumbler" section, the decoder says what it opens
// and closes, and why an open failed.
TEST(TovtoolTumbler, DebugTextFromTheProfile) {
  testsupport::TempDir dir("ttool");
  std::filesystem::create_directories(dir.File("config/tov"));
  // 257 is 1 * 256 + 1, so its low byte is 1 and the text is switched on although the whole value
  // is not 1.
  std::ofstream(dir.File("config/tov/profile.ini")) << "[Tumbler]\nDebug=257\n";
  veld::tumbler::WriterOptions o;
  o.width = o.height = 4;
  std::vector<veld::tumbler::WriterFrame> frames(1);
  frames[0].pixels.assign(16, 1);
  ASSERT_TRUE(tumblertest::Write(dir.File("m.tbr"), o, frames));
  std::vector<uint8_t> bad = testsupport::ReadAll(dir.File("m.tbr"));
  // Changing the fourth byte alone is enough for the open to fail as not being a Tumbler file; the
  // rest stays a valid movie.
  bad[3] = '3';
  std::ofstream(dir.File("bad.tbr"), std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), long(bad.size()));
  // Placed in front of the command, the assignment applies to that one run and leaves the test's
  // own environment unchanged.
  const std::string env = "XDG_CONFIG_HOME=" + dir.File("config") + " ";
  ASSERT_EQ(std::system((env + TOVTOOL_PATH + " tumbler " + dir.File("m.tbr") + " --out " + dir.File("r") +
                         " >/dev/null 2>" + dir.File("good.txt")).c_str()),
            0);
  const std::string good = testsupport::ReadBytes(dir.File("good.txt"));
  EXPECT_NE(good.find("TumbleOpen - file: " + dir.File("m.tbr") + "\n"), std::string::npos) << good;
  EXPECT_NE(good.find("TumbleOpen returned: "), std::string::npos) << good;
  EXPECT_NE(good.find("TumbleClose: "), std::string::npos) << good;
  EXPECT_NE(std::system((env + TOVTOOL_PATH + " tumbler " + dir.File("bad.tbr") + " --out " + dir.File("r") +
                         " >/dev/null 2>" + dir.File("bad.txt")).c_str()),
            0);
  EXPECT_NE(testsupport::ReadBytes(dir.File("bad.txt")).find("Wasn't a Tumbler file\n"), std::string::npos);
  // Low byte other than 1: nothing.
  std::ofstream(dir.File("config/tov/profile.ini")) << "[Tumbler]\nDebug=2\n";
  // Opening the profile for writing has truncated it, so this run sees only the new value, whose
  // low byte is 2.
  ASSERT_EQ(std::system((env + TOVTOOL_PATH + " tumbler " + dir.File("m.tbr") + " --out " + dir.File("r") +
                         " >/dev/null 2>" + dir.File("quiet.txt")).c_str()),
            0);
  EXPECT_EQ(testsupport::ReadBytes(dir.File("quiet.txt")), "");
}

}  // namespace
