// tovtool sound: switches through SFileCommandLine, raw and wave output, errors and usage.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_files.h"
#include "tests/tools/tool_run.h"

namespace {

// Runs the tool as a child process on a WAV file built byte by byte, then checks its exit code,
// its printed format and the bytes it wrote. Le packs the numbers and Wave puts the RIFF header in
// front of the samples. The runs share one directory, so in.wav must be written before the
// conversion, the cut and the call without an output.
const std::string kTovtool = TOVTOOL_PATH;

std::string Le(uint32_t v, int bytes) {
  std::string s;
  // Low byte first: -5000 in two bytes is 0xEC78, stored as 78 EC.
  for (int i = 0; i < bytes; ++i) s += char(uint8_t(v >> (8 * i)));
  return s;
}

std::string Wave(uint32_t rate, uint16_t bits, uint16_t channels, const std::string& data) {
  std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4) +
                    Le(channels * bits / 8, 2) + Le(bits, 2);
  std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(uint32_t(data.size()), 4) + data;
  return "RIFF" + Le(uint32_t(body.size()), 4) + body;
}

TEST(TovtoolSound, ConvertsWithSwitchesAndWritesRawOrWave) {
  const std::string dir = testsupport::MakeTempDir("tovtool_sound");
  std::string samples;
  for (int i = 0; i < 10000; ++i) samples += Le(uint32_t(int16_t(i - 5000)), 2) + Le(uint32_t(int16_t(100)), 2);
  tooltest::WriteFileText(dir + "/in.wav", Wave(44100, 16, 2, samples));

  tooltest::ToolResult r =
      tooltest::RunTool(kTovtool + " sound " + dir + "/in.wav -o " + dir + "/out.raw -- /R22050 /B8 /C1");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "rate: 22050\nbits: 8\nchannels: 1\n");
  const std::string raw = tooltest::ReadFileText(dir + "/out.raw");
  // Halving the rate leaves 5000 of the 10000 frames, at one byte each.
  ASSERT_EQ(raw.size(), 5000u);
  // Frames 0 and 1: left -5000 and -4999 average -4999 (toward zero), right 100; mono -2449; /256 -> -9.
  EXPECT_EQ(uint8_t(raw[0]), 128 - 9);

  // The input is named without its extension, and in.wav is still found.
  r = tooltest::RunTool(kTovtool + " sound " + dir + "/in -o " + dir + "/out.wav --wav -- /S100 /E200");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "rate: 44100\nbits: 16\nchannels: 2\n");
  const std::string wav = tooltest::ReadFileText(dir + "/out.wav");
  // From 100 ms to 200 ms at 44100 Hz is 4410 frames of 4 bytes, after a 44-byte header.
  ASSERT_EQ(wav.size(), 44u + 4410u * 4);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(wav.substr(44, 8), samples.substr(4410 * 4, 8));

  // Raw input through /Y.
  tooltest::WriteFileText(dir + "/in.pcm", std::string("\x01\x02\x03\x04", 4));
  r = tooltest::RunTool(kTovtool + " sound " + dir + "/in.pcm -o " + dir + "/p.raw -- /Y1 /D8000");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "rate: 8000\nbits: 8\nchannels: 1\n");

  r = tooltest::RunTool(kTovtool + " sound " + dir + "/missing.wav -o " + dir + "/m.raw");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Error opening the audio input file."), std::string::npos);
  // A command without -o exits with 2, whereas an unreadable input exits with 1.
  EXPECT_EQ(tooltest::RunTool(kTovtool + " sound " + dir + "/in.wav").exit_code, 2);
  r = tooltest::RunTool(kTovtool + " sound --help");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("usage: tovtool sound"), std::string::npos);
}

}  // namespace
