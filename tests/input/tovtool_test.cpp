// tovtool info: the record's fields in the documented order, switches after "--", messages
// on stderr and the exit codes.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/input/image_writers.h"
#include "tests/support/temp_files.h"

namespace {

// Runs the tool through the shell, so args is split and unquoted by shell rules. The two output
// streams go to separate files, which lets a test check that messages stay off stdout. Both
// strings are overwritten on each call.
int RunTool(const std::string& args, std::string* out, std::string* err) {
  const std::string dir = testsupport::MakeTempDir("tovtool");
  const std::string cmd = std::string(TOVTOOL_PATH) + " " + args + " >" + dir + "/out 2>" + dir + "/err";
  const int status = std::system(cmd.c_str());
  const auto o = testsupport::ReadAll(dir + "/out"), e = testsupport::ReadAll(dir + "/err");
  out->assign(o.begin(), o.end());
  err->assign(e.begin(), e.end());
  // std::system gives a wait status, not an exit code, and WEXITSTATUS means something only when
  // WIFEXITED holds. -1 cannot be mistaken for a real exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tovtool, PrintsTheRecord) {
  const std::string dir = testsupport::MakeTempDir("tovtool_in");
  const auto bmp = testimg::Bmp(testimg::Pattern24(50, 20));
  std::ofstream(dir + "/p.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), long(bmp.size()));
  std::string out, err;
  // The last switch is quoted because a bare parenthesis is a syntax error to the shell.
  ASSERT_EQ(RunTool("info " + dir + "/p.bmp -- /X-10 /W100 /Z1001 \"/)-0.5\"", &out, &err), 0) << err;
  // The scaled height of 10 is half the source height of 20. The file size comes from the
  // generated image, so a change in the writer does not break the text.
  const std::string want =
      "kind: 3\nkind_name: BMP still image\nwindow_width: 100\nwindow_height: 10\nsource_width: 50\n"
      "source_height: 20\nscaled_width: 50\nscaled_height: 10\nframe_count: 1\noutput_frame_count: 1\n"
      "first_frame: 0\ntotal_frames: 1\ninput_rate: 15/1\noutput_rate: 15/1\nsource_rate: 15/1\n"
      "colour_depth: 32\nsource_colour_depth: 24\nwindow_x: 0\nwindow_y: 0\nvisible_width: 50\n"
      "visible_height: 10\noverhang_right: 40\noverhang_bottom: 0\noffset_left: -10\noffset_top: 0\n"
      "has_sound: 0\nhas_alpha: 0\nflags: 0x00000101\nframe_time_code: -6666\nfile_size: " +
      std::to_string(bmp.size()) + "\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(err, "");

  // A file that cannot be opened gives 1, an unknown command 2, and a request for help 0 with the
  // usage on stdout.
  EXPECT_EQ(RunTool("info " + dir + "/missing.bmp", &out, &err), 1);
  EXPECT_EQ(err, "error: Error opening: " + dir + "/missing.bmp\n");
  EXPECT_EQ(RunTool("frobnicate", &out, &err), 2);
  EXPECT_EQ(RunTool("--help", &out, &err), 0);
  EXPECT_NE(out.find("usage: tovtool info"), std::string::npos);
}

}  // namespace
