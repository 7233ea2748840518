// Wave files: write and read back, 8-bit widening, damaged headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "output/wave_file.h"
#include "tests/support/temp_files.h"

namespace {

TEST(WaveFile, WritesAndReadsBack) {
  testsupport::TempDir tmp("wave");
  const std::filesystem::path dir = tmp.path();
  veld::output::WaveSound s;
  s.sample_rate = 22050;
  s.channels = 2;
  // The ramp runs from -30000 to 999 * 61 - 30000 = 30939, so it covers both signs without leaving
  // the 16-bit range. The 1000 values make 500 stereo pairs.
  for (int i = 0; i < 1000; ++i) s.samples.push_back(static_cast<int16_t>(i * 61 - 30000));
  std::string error;
  ASSERT_TRUE(veld::output::WriteWaveFile((dir / "a.wav").string(), s, &error)) << error;
  veld::output::WaveSound back;
  ASSERT_TRUE(veld::output::ReadWaveFile((dir / "a.wav").string(), back, &error)) << error;
  EXPECT_EQ(back.sample_rate, 22050u);
  EXPECT_EQ(back.channels, 2u);
  EXPECT_EQ(back.samples, s.samples);
}

// The RIFF size field is 0 and the file must still parse. The LIST chunk declares 3 bytes but
// occupies 4; a reader that ignored the pad byte would look for the next chunk one byte early and
// miss the format.
TEST(WaveFile, ReadsEightBitAndSkipsOtherChunks) {
  const uint8_t file[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                          'L', 'I', 'S', 'T', 3, 0, 0, 0, 1, 2, 3, 0,  // odd chunk with its pad byte
                          'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
                          'd', 'a', 't', 'a', 3, 0, 0, 0, 0, 128, 255};
  veld::output::WaveSound s;
  std::string error;
  ASSERT_TRUE(veld::output::ParseWave(file, sizeof file, s, &error)) << error;
  EXPECT_EQ(s.sample_rate, 8000u);
  EXPECT_EQ(s.channels, 1u);
  // Eight-bit samples are unsigned around 128 and widen as (b - 128) * 256, so 255 becomes 127 *
  // 256 = 32512.
  EXPECT_EQ(s.samples, (std::vector<int16_t>{-32768, 0, 32512}));
}

TEST(WaveFile, RejectsWhatItCannotRead) {
  // A mono 16-bit header at 8000 Hz whose data chunk claims 100 bytes but holds 2, enough for one
  // sample.
  std::vector<uint8_t> good = {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0,
                               0,   0,   1,   0,   1,   0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0,
                               'd', 'a', 't', 'a', 100, 0, 0, 0, 1, 2};
  veld::output::WaveSound s;
  std::string error;
  EXPECT_TRUE(veld::output::ParseWave(good.data(), good.size(), s, &error));  // short data is read as far as it goes
  EXPECT_EQ(s.samples.size(), 1u);
  auto bad = good;
  // Byte 20 is the low byte of the format tag, after the 12-byte RIFF header and the 8-byte chunk
  // header.
  bad[20] = 3;  // floating-point samples
  EXPECT_FALSE(veld::output::ParseWave(bad.data(), bad.size(), s, &error));
  // Eleven bytes end inside the RIFF header.
  EXPECT_FALSE(veld::output::ParseWave(good.data(), 11, s, &error));
  for (size_t cut = 0; cut < good.size(); ++cut) veld::output::ParseWave(good.data(), cut, s, &error);  // stays in bounds
}

}  // namespace
